/*
 * Draws a map file offscreen and saves the frame as a picture, with an optional route on top.
 * renderCommand parses the arguments and reads the file; render then finds the route, mounts the
 * pictures and reads the map twice. The first map, without renderer or image set, settles the view
 * and later tells which pictures that view needs; the second is the one drawn. Loading is pumped
 * by hand until nothing is pending, then the pixels are read back, the route is painted into them
 * and the result is saved. Session owns the engine state, so an early return tears it down as
 * well.
 */
#include "tools/mapgen/RenderCommand.h"

#include <GLES2/gl2.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/gl/GLView.h"
#include "engine/math/Mat4.h"
#include "engine/platform/FileUtils.h"
#include "engine/textures/Image.h"
#include "engine/textures/TextureCache.h"
#include "framework/orvane/map/AdornmentElem.h"
#include "framework/orvane/map/Background.h"
#include "framework/orvane/map/ElemGroup.h"
#include "framework/orvane/map/GlMapFactory.h"
#include "framework/orvane/map/Map.h"
#include "framework/orvane/map/MapResouceManager.h"
#include "framework/orvane/map/ReadMapFile.h"
#include "framework/orvane/map/SpriteMove.h"
#include "framework/orvane/map/iImageSetInfo.h"
#include "framework/orvane/package/KvPackageManager.h"
#include "framework/orvane/package/zp/zp.h"
#include "framework/orvane/render/KvLoadTextureModule.h"
#include "framework/orvane/render/KvResourceLoad.h"
#include "tools/mapgen/CommandLine.h"
#include "tools/mapgen/MapBytes.h"
#include "tools/mapgen/RouteQuery.h"

namespace mapgen {

namespace {

// Longest side of the frame in pixels, both for --view and for the whole map when no view is
// given.
constexpr int kMaxViewSide = 8192;
// The map's own key for the render scene's renderer.
constexpr int kMapRenderKey = -1;
// Side of one route cell in map pixels, used to turn the finder's cell coordinates into pixel
// centres.
constexpr int kCellPixels = 16;
// Route lines cover every pixel within this distance of a segment: 3 pixels across.
constexpr double kRouteHalfWidth = 1.5;

// The has flags tell an option that was not given from one whose numbers are all zero, since
// 0,0,0,0 is a valid route argument.
struct Options {
    std::string map;
    std::string out;
    std::string pictures;
    bool hasView = false;
    int view[4] = {0, 0, 0, 0};
    bool hasRoute = false;
    int route[4] = {0, 0, 0, 0};
    bool chunks = false;
};

// Four comma-separated ints.
bool parseQuad(const std::string& text, int (&out)[4]) {
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = text.find(',', start);
        // A comma must follow each of the first three parts and none may follow the fourth.
        // "1,2,3" fails at i = 2 because no comma is left, and "1,2,3,4,5" fails at i = 3 because
        // one still is.
        if ((comma == std::string::npos) != (i == 3)) return false;
        const std::string part = text.substr(start, i == 3 ? std::string::npos : comma - start);
        if (!parseInt(part.c_str(), out[i])) return false;
        start = comma + 1;
    }
    return true;
}

// Needs argc of at least 2, which renderCommand checks first, because the two paths are read
// without a test. When an option is repeated, the last one wins.
bool parseOptions(int argc, char** argv, Options& o, std::ostream& log) {
    o.map = argv[0];
    o.out = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that wants a value but comes last matches none of its branches and ends up
        // reported as an unexpected argument.
        const bool hasValue = i + 1 < argc;
        if (a == "--chunks") {
            o.chunks = true;
        } else if (a == "--pictures" && hasValue) {
            o.pictures = argv[++i];
        } else if (a == "--view" && hasValue) {
            o.hasView = parseQuad(argv[++i], o.view);
            if (!o.hasView || o.view[2] < 1 || o.view[2] > kMaxViewSide || o.view[3] < 1 || o.view[3] > kMaxViewSide) {
                log << "mapgen: --view wants X,Y,W,H with sides 1 to " << kMaxViewSide << ", not '" << argv[i] << "'\n";
                return false;
            }
        } else if (a == "--route" && hasValue) {
            o.hasRoute = parseQuad(argv[++i], o.route);
            if (!o.hasRoute) {
                log << "mapgen: --route wants SX,SY,EX,EY in cells, not '" << argv[i] << "'\n";
                return false;
            }
        } else {
            log << "mapgen: unexpected argument '" << a << "'\n";
            return false;
        }
    }
    return true;
}

// A rectangle in map pixels: x and y are its top left corner, w and h the size of the frame.
struct View {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// The game's map file reader into `map`; the walkability layer goes to the process's grid.
bool readMap(cmap::Map& map, const std::string& bytes, const cmap::iImageSetInfo* images) {
    MemoryStream stream;
    return streamOfBytes(bytes, stream) && cmap::ReadMapFile(map, stream, images);
}

// A centre the map then clamps: the asked begin plus half the size, kept inside what it takes.
unsigned int viewCentre(int begin, int size) {
    // The sum is made in 64 bits so that a large begin cannot overflow int. Begin 100 with size
    // 640 gives 420; begin -500 with size 640 gives -180, which becomes 0.
    const long long centre = static_cast<long long>(begin) + size / 2;
    return static_cast<unsigned int>(std::clamp<long long>(centre, 0, UINT32_MAX));
}

// The view as the map clamps it. Without --view, the whole map, each side cut to what a PNG takes.
View clampedView(cmap::Map& map, const Options& o) {
    View asked;
    if (o.hasView) {
        asked = View{o.view[0], o.view[1], o.view[2], o.view[3]};
    } else {
        // A map of 20000 by 600 pixels gives a view of 8192 by 600 from the top left corner. The
        // lower bound keeps an empty map from asking for a frame without pixels.
        asked.w = static_cast<int>(std::clamp<unsigned int>(map.GetMapWidth(), 1, kMaxViewSide));
        asked.h = static_cast<int>(std::clamp<unsigned int>(map.GetMapHeight(), 1, kMaxViewSide));
    }
    map.SetViewSize(static_cast<unsigned int>(asked.w), static_cast<unsigned int>(asked.h));
    map.SetViewCenter(viewCentre(asked.x, asked.w), viewCentre(asked.y, asked.h));
    // The map keeps its first centre (0, 0) without telling the layers the view; say it again.
    map.SetRenderRect(map.GetViewCenterX(), map.GetViewCenterY(), static_cast<unsigned int>(asked.w),
                      static_cast<unsigned int>(asked.h));
    // The begin is read back from the map, which may have moved it, while the size stays as asked.
    // Drawing, route and picture count must all use this returned view, not the numbers from the
    // command line.
    return View{static_cast<int>(map.GetViewBeginX()), static_cast<int>(map.GetViewBeginY()), asked.w, asked.h};
}

// Right and bottom are exclusive, so rectangles that merely touch do not overlap: a view with x =
// 0 and w = 100 does not meet an area whose left is 100.
bool overlaps(const View& v, long long left, long long top, long long right, long long bottom) {
    return left < static_cast<long long>(v.x) + v.w && right > v.x && top < static_cast<long long>(v.y) + v.h &&
           bottom > v.y;
}

// The distinct pictures the view shows: the drawn (first) picture of each tile cell it covers and
// each decoration it overlaps, decorations of unknown picture sets included. `map` was read
// without an image set, so it keeps those.
std::set<int> picturesInView(const cmap::Map& map, const View& v) {
    std::set<int> ids;
    for (int i = 0; i < map.GetLayerCount(); ++i) {
        const cmap::Layer* layer = map.GetLayer(i);
        if (const auto* tiles = dynamic_cast<const cmap::Background*>(layer)) {
            const int cw = tiles->GetCellWidth();
            const int ch = tiles->GetCellHeight();
            // Guards the divisions below; a layer without a positive cell size adds no pictures.
            if (cw <= 0 || ch <= 0) continue;
            const int firstCol = std::max(0, v.x / cw);
            // The last covered pixel is x + w - 1. With 64-pixel cells, x = 100 and w = 200 the
            // columns run from 100 / 64 = 1 to 299 / 64 = 4, then are cut to the columns the layer
            // has.
            const int lastCol = std::min(tiles->GetColNum() - 1, (v.x + v.w - 1) / cw);
            const int firstRow = std::max(0, v.y / ch);
            const int lastRow = std::min(tiles->GetRowNum() - 1, (v.y + v.h - 1) / ch);
            for (int r = firstRow; r <= lastRow; ++r)
                for (int c = firstCol; c <= lastCol; ++c) {
                    const cmap::BackgroundCell* cell = tiles->GetCellInfo(c, r);
                    if (cell != nullptr && cell->cellIndex >= 0 && !cell->imageIds.empty())
                        ids.insert(cell->imageIds.front());
                }
        } else if (const auto* elems = dynamic_cast<const cmap::ElemGroup*>(layer)) {
            for (const auto& elem : elems->GetElems()) {
                const cmap::IntRect& a = elem->GetArea();
                // Picture id 0 is not counted, so such a decoration is neither loaded nor missing
                // in the result line.
                if (elem->m_imageId != 0 && overlaps(v, a.left, a.top, a.right, a.bottom)) ids.insert(elem->m_imageId);
            }
        }
    }
    return ids;
}

// Only looks in the texture cache and loads nothing, so it must run after the drawing and before
// the Session purges that cache. The cache is asked by full path, and a picture set without a path
// counts as not loaded.
bool pictureLoaded(int imageId) {
    const std::string path = cmap::GlMapFactory::Instance()->GetImageSetInfo()->GetStaticImagePath(imageId);
    return !path.empty() && engine::TextureCache::sharedTextureCache()->textureForKey(
                                engine::FileUtils::getInstance()->fullPathForFilename(path)) != nullptr;
}

// A package is mounted as the game mounts its own (from the writable directory); a directory
// becomes the only search path.
bool usePictures(const std::string& path, std::ostream& log) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error || !std::filesystem::exists(absolute, error)) {
        log << "mapgen: no pictures at " << path << "\n";
        return false;
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (std::filesystem::is_directory(absolute, error)) {
        files->setSearchPaths({absolute.string()});
        return true;
    }
    // Mounting reports nothing usable on failure, so the package is opened once, read-only, first.
    zp::IPackage* probe = zp::open(absolute.string().c_str(), zp::OPEN_READONLY);
    if (probe == nullptr) {
        log << "mapgen: " << path << " is neither a directory nor a package\n";
        return false;
    }
    // The probe is closed before mounting; it only tells whether the package opens.
    zp::close(probe);
    files->setWritablePath(absolute.parent_path().string());
    KvPackageManager::Instance()->addPackageName(absolute.filename().string());
    return true;
}

// The map service reads its static table through an index; a one-row index names just that table.
bool readStaticTable(MapResouceManager& resources, std::ostream& log) {
    std::string name = (std::filesystem::temp_directory_path() / "mapgen-index-XXXXXX").string();
    // mkstemp replaces the X characters in place, so from here on name holds the real path that is
    // loaded and unlinked.
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        log << "mapgen: cannot make a temporary index\n";
        return false;
    }
    static const char kIndex[] = "@type,name\n1,config/static.csv\n";
    // One less than the array size leaves out the terminating zero. A short write counts as
    // failure, and the index is then not loaded.
    const bool written = write(fd, kIndex, sizeof kIndex - 1) == static_cast<ssize_t>(sizeof kIndex - 1);
    close(fd);
    const bool read = written && resources.loadConfig(name);
    // Runs whether or not the load succeeded, so no temporary index stays behind.
    unlink(name.c_str());
    if (!read) log << "mapgen: cannot read the picture sets\n";
    return read;
}

// Sizes the shared GL view to the frame before the context is created, then gives the director a
// projection of one unit per pixel.
bool openFrame(const View& v, std::ostream& log) {
    engine::GLView* view = engine::GLView::sharedOpenGLView();
    view->setFrameSize(static_cast<float>(v.w), static_cast<float>(v.h));
    if (!view->initContext()) {
        log << "mapgen: no GL context\n";
        return false;
    }
    engine::Director* director = engine::Director::getInstance();
    director->setOpenGLView(view);
    // Map pixels, y down, the view begin at the top left.
    director->setProjectionMatrix(
        engine::Mat4::orthographic(0, static_cast<float>(v.w), static_cast<float>(v.h), 0, -1, 1));
    return true;
}

// May be called again for the same frame: it clears to opaque black first, and the push and pop
// leave the matrix stack as it was, so the shift does not add up. The shift puts map pixel (v.x,
// v.y) at the frame's top left corner.
void drawFrame(cmap::Map& map, const View& v) {
    engine::GLView::sharedOpenGLView()->setViewPortInPoints(0, 0, static_cast<float>(v.w), static_cast<float>(v.h));
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    engine::MatrixStack& modelView = engine::Director::getInstance()->getModelViewStack();
    modelView.push();
    modelView.multiply(engine::Mat4::translation(-static_cast<float>(v.x), -static_cast<float>(v.y), 0.f));
    map.Render();
    modelView.pop();
}

// Opaque red over every pixel within kRouteHalfWidth of a segment joining consecutive cell centres.
void drawRoute(std::vector<unsigned char>& rgba, const View& v, const std::vector<cmap::LogicFinder::Step>& route) {
    // Starts at 1 because each segment needs a predecessor; an empty or one-step route paints
    // nothing.
    for (size_t i = 1; i < route.size(); ++i) {
        const double ax = route[i - 1].x * kCellPixels + kCellPixels / 2 - v.x;
        const double ay = route[i - 1].y * kCellPixels + kCellPixels / 2 - v.y;
        const double bx = route[i].x * kCellPixels + kCellPixels / 2 - v.x;
        const double by = route[i].y * kCellPixels + kCellPixels / 2 - v.y;
        // The box around the segment is cut to the frame, so a segment wholly outside gives an
        // empty loop and the writes below stay within the buffer, which must hold v.w * v.h * 4
        // bytes.
        const int left = std::max(0, static_cast<int>(std::floor(std::min(ax, bx) - kRouteHalfWidth)));
        const int right = std::min(v.w - 1, static_cast<int>(std::ceil(std::max(ax, bx) + kRouteHalfWidth)));
        const int top = std::max(0, static_cast<int>(std::floor(std::min(ay, by) - kRouteHalfWidth)));
        const int bottom = std::min(v.h - 1, static_cast<int>(std::ceil(std::max(ay, by) + kRouteHalfWidth)));
        const double dx = bx - ax;
        const double dy = by - ay;
        const double length2 = dx * dx + dy * dy;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                // t is the place on the segment nearest to the pixel, 0 at its start and 1 at its
                // end; a segment of no length uses 0 instead of dividing by zero. From cell (2,3)
                // to (3,3) with the view at 0,0 the line runs from (40,56) to (56,56). Pixel
                // (48,57) gets t = 0.5 and squared distance 1, within 2.25, and is painted;
                // (48,58) has 4 and is not.
                const double t = length2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / length2, 0.0, 1.0) : 0.0;
                const double ex = x - (ax + t * dx);
                const double ey = y - (ay + t * dy);
                if (ex * ex + ey * ey > kRouteHalfWidth * kRouteHalfWidth) continue;
                unsigned char* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(v.w) + static_cast<size_t>(x)) * 4];
                p[0] = 255;
                p[1] = 0;
                p[2] = 0;
                p[3] = 255;
            }
    }
}

bool writePicture(const std::vector<unsigned char>& rgba, const View& v, const std::string& path) {
    engine::Image image;
    return image.initWithRawData(rgba.data(), rgba.size(), v.w, v.h) && image.saveToFile(path);
}

// Everything the command set up, torn down in the order the parts depend on each other.
class Session {
public:
    Session() { cmap::SpriteMove::Init(); }
    ~Session() {
        // The maps are reset by hand because members are destroyed only after this body, when the
        // factory, the caches and the GL view would already be gone.
        scratch.reset();
        map.reset();
        cmap::GlMapFactory::Destroy();
        // Balances the retain in render; null when no pictures were asked for.
        if (resources != nullptr) resources->release();
        engine::PoolManager::sharedPoolManager()->drain();
        KvResourceLoad::purgeSharedResourceLoadCache();
        engine::TextureCache::purgeSharedTextureCache();
        engine::Director::purgeDirector();
        engine::GLView::purgeSharedOpenGLView();
        cmap::SpriteMove::End();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    std::unique_ptr<cmap::Map> scratch;
    std::unique_ptr<cmap::Map> map;
    MapResouceManager* resources = nullptr;
};

// Returns kRenderUnusable as soon as a step fails. A route that cannot be found is no such
// failure: the picture is still written, without a line, and only the final result differs.
RenderResult render(const Options& o, const std::string& bytes, std::ostream& out, std::ostream& log) {
    std::vector<cmap::LogicFinder::Step> route;
    // Stays at this value without --route, so that the last line then returns kRenderWritten.
    RouteResult routed = kRouteFound;
    if (o.hasRoute) {
        // Done before the Session exists because findRoute has its own Init and End of SpriteMove,
        // which must not run inside the Session's pair.
        routed = findRoute(bytes, cmap::IntPoint(o.route[0], o.route[1]), cmap::IntPoint(o.route[2], o.route[3]),
                           route, log);
        if (routed == kRouteUnusable) return kRenderUnusable;
    }

    Session session;
    if (!o.pictures.empty()) {
        if (!usePictures(o.pictures, log)) return kRenderUnusable;
        session.resources = MapResouceManager::create();
        session.resources->retain();
        if (!readStaticTable(*session.resources, log)) return kRenderUnusable;
    }

    // Read once without renderer or image set for the map's size and every picture it names.
    session.scratch = std::make_unique<cmap::Map>();
    if (!readMap(*session.scratch, bytes, nullptr)) {
        log << "mapgen: " << o.map << " does not load as a map\n";
        return kRenderUnusable;
    }
    // Fixes the view from the scratch map, since the frame size has to be known before the GL
    // context and the drawn map exist.
    const View view = clampedView(*session.scratch, o);
    if (!openFrame(view, log)) return kRenderUnusable;

    // Drawn as the game draws it: the image set given to the reader, pictures through the staged loader.
    cmap::iMapFactory* factory = cmap::GlMapFactory::Instance();
    session.map = std::make_unique<cmap::Map>();
    cmap::Map& map = *session.map;
    map.Init(factory->GetRender(kMapRenderKey));
    if (o.chunks) map.setRenderMode(cmap::kRenderModeChunks);
    readMap(map, bytes, factory->GetImageSetInfo());  // the bytes read above: it cannot fail now
    // Called for its effect on the drawn map. The bytes and options are the same as for the
    // scratch map, so the result already stands in view.
    clampedView(map, o);
    map.OnMapDataLoaded();
    KvResourceLoad* loader = KvResourceLoad::sharedResourceLoadCache();
    // Every tick runs at least one job, so the loading ends.
    while (map.IsLoading()) loader->tick(1.f / 60.f);
    drawFrame(map, view);
    // Chunks ask for their pictures when first drawn and are drawn again once those arrive.
    KvLoadTextureModule* pictures = map.GetLoadModule();
    // A redraw can ask for further pictures, so the outer loop goes on until a draw leaves nothing
    // pending. Without chunks the single draw above is enough.
    while (o.chunks && pictures->loadingRemainderObject() > 0) {
        while (pictures->loadingRemainderObject() > 0) loader->tick(1.f / 60.f);
        drawFrame(map, view);
    }

    std::vector<unsigned char> rgba;
    if (!engine::GLView::sharedOpenGLView()->readPixels(rgba)) {
        log << "mapgen: cannot read the frame back\n";
        return kRenderUnusable;
    }
    // Painted into the pixels after the read-back, so the route lies over every layer of the map.
    drawRoute(rgba, view, route);
    if (!writePicture(rgba, view, o.out)) {
        log << "mapgen: cannot write " << o.out << "\n";
        return kRenderUnusable;
    }

    // The scratch map is used because it was read without an image set and so still has the
    // decorations whose pictures are unknown; these belong in the missing count.
    const std::set<int> ids = picturesInView(*session.scratch, view);
    const auto loaded = std::count_if(ids.begin(), ids.end(), pictureLoaded);
    out << "view: " << view.x << ' ' << view.y << ' ' << view.w << ' ' << view.h << '\n';
    out << "pictures: " << loaded << " loaded, " << static_cast<long>(ids.size()) - loaded << " missing\n";
    if (o.hasRoute) {
        if (routed == kRouteFound)
            out << "route: " << route.size() << " points\n";
        else
            out << "route: none\n";
    }
    return routed == kNoRoute ? kRenderNoRoute : kRenderWritten;
}

}  // namespace

// The argument count is tested before parsing. The file is read once, and the route search and
// both maps work from the same bytes.
RenderResult renderCommand(int argc, char** argv, std::ostream& out, std::ostream& log) {
    Options options;
    if (argc < 2 || !parseOptions(argc, argv, options, log)) return kRenderUsage;
    std::string bytes;
    if (!readAll(options.map, bytes)) {
        log << "mapgen: cannot read " << options.map << "\n";
        return kRenderUnusable;
    }
    return render(options, bytes, out, log);
}

}  // namespace mapgen
