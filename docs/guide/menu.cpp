// A main menu two ways: the sysop's own display file with its hot keys, or
// the kit's lightbar (a numbered list for a plain caller).
#include <qova/door.h>
#include <qova/widgets.h>

#include <optional>

enum class MainChoice { Play, Scores, Quit };

MainChoice MainMenuFromFile() {
  // MAINMENU.ANS (or .AVT, .ASC) beside the door shows the choices.
  switch (qova::ShowMenuFile("MAINMENU", "PSQ")) {
    case 'P': return MainChoice::Play;
    case 'S': return MainChoice::Scores;
    default: return MainChoice::Quit;
  }
}

MainChoice MainMenuLightbar() {
  const std::optional<int> chosen = qova::LightbarMenu({
      .items = {{" Play a round ", 'P'}, {" High scores ", 'S'}, {" Quit ", 'Q'}},
      .column = 30,
      .row = 10,
  });
  if (!chosen || *chosen == 2) return MainChoice::Quit;
  return *chosen == 0 ? MainChoice::Play : MainChoice::Scores;
}
