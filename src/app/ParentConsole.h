#pragma once

// The Windows edition is a desktop program, without a console window of its own. Run from a
// command prompt for --help or an --upload, it writes its lines into the console of the prompt that
// started it; output sent to a file or a pipe goes there as it is. Nothing to do on other systems.
namespace ParentConsole {

void attach();

}
