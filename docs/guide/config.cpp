// The door's own GAME.CFG: the kit's keywords and two of the door's, read
// for --check (what it read, and every error with its line) and at the
// start of a call. main hands both to the kit:
//   return qova::RunDoor(argc, argv, {"game", "Game 1.0", Game, CheckGame});
#include <qova/config.h>
#include <qova/door.h>

#include <string>
#include <vector>

qova::DoorConfig GameConfig() {
  qova::DoorConfig config;
  config.AddKeyword({.name = "Rounds", .kind = qova::ConfigKeyword::Kind::Number, .defaultValue = "3",
                     .minimum = 1, .maximum = 9});
  config.AddKeyword({.name = "Greeting", .defaultValue = "Welcome to the game!"});
  return config;
}

bool CheckGame(std::vector<std::string>* lines) {
  qova::DoorConfig config = GameConfig();
  const bool good = config.Read("GAME.CFG");
  for (const std::string& line : config.Report()) lines->push_back(line);
  return good;
}

void Game() {
  qova::StartDoor();
  qova::DoorConfig config = GameConfig();
  if (!config.Read("GAME.CFG")) {
    for (const std::string& error : config.Errors()) qova::WriteLog(error);
    qova::EndDoor(1);
  }
  config.Apply();  // time, inactivity, emulation, log file, hot keys
  qova::WriteLine(config.Text("Greeting"));
  // ... config.Number("Rounds") rounds ...
}
