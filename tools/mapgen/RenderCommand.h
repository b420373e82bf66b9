// mapgen render: draws a map file through the game's map renderer into a PNG, headless. Pictures
// come from a package or a directory whose "config/static.csv" names the picture sets; a route of
// the game's finder can be drawn on top.
#pragma once

#include <ostream>

namespace mapgen {

// kRenderUsage: the arguments are wrong; the caller shows the usage and exits 2.
enum RenderResult { kRenderWritten = 0, kRenderNoRoute = 1, kRenderUnusable = 2, kRenderUsage = 3 };

// argv: MAP.cm OUT.png and the options (what follows "render"). Result lines go to `out`,
// refusals (one line each) to `log`. The PNG is written to a temporary name and renamed into place.
RenderResult renderCommand(int argc, char** argv, std::ostream& out, std::ostream& log);

}  // namespace mapgen
