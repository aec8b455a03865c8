#pragma once

class MainWindow;

// RECRUITMENT_QUIT_WHEN_LISTED=1 in the environment: the window closes once it shows the summary of
// its first full list, and the program ends as when the user closes it. The package's tests start
// a copy so to see where it keeps its records; bench/compare times such a start. With 2, the list is
// first sorted by 电话号码, filtered to 未到岗 and searched for 138 in 电话号码, each step once the rows
// before it are shown, and the window closes after the search: bench/compare takes the peak memory
// of that whole run.
namespace QuitWhenListed {

// Call once the window is shown, just before the application's event loop runs.
void arm(MainWindow &window);

} // namespace QuitWhenListed
