#pragma once

class MainWindow;

// RECRUITMENT_QUIT_WHEN_LISTED=1 in the environment: the window closes once it shows the summary of
// its first full list, and the program ends as when the user closes it. The package's tests start
// a copy so to see where it keeps its records; bench/compare times such a start.
namespace QuitWhenListed {

// Call once the window is shown, just before the application's event loop runs.
void arm(MainWindow &window);

} // namespace QuitWhenListed
