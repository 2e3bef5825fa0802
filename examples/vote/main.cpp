// The voting booth program.
#include <qova/door.h>

#include "vote_door.h"

int main(int argc, char** argv) {
  return qova::RunDoor(argc, argv, {"vote", "Voting booth 1.0", RunVoteDoor, CheckVoteDoor});
}
