/*
 * The program's entry: RunDesk runs the whole desk, and its result is the exit code.
 */
#include "app/DeskStart.h"

int main(int argc, char* argv[]) {
    return tav::app::RunDesk(argc, argv);
}
