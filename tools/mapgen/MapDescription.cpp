/*
 * Builds a map from a line-based text description and serialises a finished one to bytes. Parser
 * cuts each line into a keyword with key=value pairs, then hands it to the handler for that
 * keyword. A layer line creates a layer and makes it current, and the cell, element and meta lines
 * after it change that layer, so the order of lines matters. The first error stops parsing with a
 * name and line number, leaving the description partly filled. writeMapFile relies on the records
 * list that parsing fills, since it saves the layers in that order.
 */
#include "tools/mapgen/MapDescription.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "framework/orvane/map/Background.h"
#include "framework/orvane/map/ElemGroup.h"
#include "framework/orvane/map/MetaLayer.h"
#include "framework/orvane/map/iImage.h"
#include "framework/orvane/stream/MemoryStream.h"

namespace mapgen {

namespace {

// One split line. An empty keyword means the line was blank or held only a comment.
struct Line {
    std::string keyword;
    std::map<std::string, std::string> values;
};

// Holds the state of one pass over a text: the line number for messages and the layer that
// following lines apply to. Handlers return false only after fail has set the error, so callers
// can simply pass the false on.
class Parser {
public:
    Parser(const std::string& name, MapDescription& out, std::string& error) : m_name(name), m_out(out), m_error(error) {}

    bool parse(const std::string& text) {
        std::istringstream input(text);
        std::string raw;
        while (std::getline(input, raw)) {
            // Counted before splitting, so messages number lines from 1 and include blank and
            // comment lines.
            ++m_lineNo;
            Line line;
            if (!split(raw, line)) return false;
            if (line.keyword.empty()) continue;
            if (!handle(line)) return false;
        }
        return true;
    }

private:
    bool fail(const std::string& message) {
        m_error = m_name + ":" + std::to_string(m_lineNo) + ": " + message;
        return false;
    }

    // keyword key=value key="quoted value" ...; '#' outside quotes starts a comment.
    bool split(const std::string& raw, Line& line) {
        // The position is shared by the whole scan. Each round of the main loop starts on a
        // character that is neither a space nor '#', and consumes one word or one key=value pair.
        size_t i = 0;
        auto skipSpace = [&] {
            while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t' || raw[i] == '\r')) ++i;
        };
        skipSpace();
        while (i < raw.size() && raw[i] != '#') {
            const size_t start = i;
            while (i < raw.size() && raw[i] != ' ' && raw[i] != '\t' && raw[i] != '\r' && raw[i] != '=' && raw[i] != '#') ++i;
            const std::string word = raw.substr(start, i - start);
            if (line.keyword.empty()) {
                // Catches a line such as "id=3", whose keyword was forgotten.
                if (i < raw.size() && raw[i] == '=') return fail("a line starts with a keyword, not " + word + "=");
                line.keyword = word;
                skipSpace();
                continue;
            }
            // The '=' must follow the key directly, so "id = 3" is refused; an empty word means
            // that the '=' has no key before it.
            if (i >= raw.size() || raw[i] != '=' || word.empty()) return fail("expected key=value near '" + word + "'");
            ++i;
            std::string value;
            if (i < raw.size() && raw[i] == '"') {
                ++i;
                bool closed = false;
                while (i < raw.size()) {
                    const char c = raw[i++];
                    if (c == '"') {
                        closed = true;
                        break;
                    }
                    if (c == '\\' && i < raw.size()) {
                        value += raw[i++];
                        continue;
                    }
                    value += c;
                }
                if (!closed) return fail("unterminated quoted value for " + word);
            } else {
                const size_t vstart = i;
                while (i < raw.size() && raw[i] != ' ' && raw[i] != '\t' && raw[i] != '\r' && raw[i] != '#') ++i;
                // An unquoted value ends at a space, tab or '#', but not at '=', so name=a=b gives
                // the value a=b. A value with spaces or '#' needs quotes.
                value = raw.substr(vstart, i - vstart);
            }
            // emplace keeps the first value and reports the clash, so a repeated key is an error
            // rather than a silent override.
            if (!line.values.emplace(word, value).second) return fail("key " + word + " given twice");
            skipSpace();
        }
        return true;
    }

    // Both limits are inclusive. out is written only on success, so a caller's default survives a
    // failure.
    bool toInt(const std::string& key, const std::string& text, long long lo, long long hi, long long& out) {
        errno = 0;
        char* end = nullptr;
        // Base 0 reads the prefix: 0x10 is 16 and 010 is 8.
        const long long v = std::strtoll(text.c_str(), &end, 0);
        // Empty text needs its own test, because strtoll then stops at the terminator just as it
        // does after a complete number.
        if (text.empty() || *end != '\0' || errno != 0) return fail("bad number for " + key + ": '" + text + "'");
        if (v < lo || v > hi) return fail(key + " " + text + " is out of range");
        out = v;
        return true;
    }

    // No range is checked here, and unlike in toInt, out is overwritten even when the text is
    // refused.
    bool toFloat(const std::string& key, const std::string& text, float& out) {
        char* end = nullptr;
        out = std::strtof(text.c_str(), &end);
        if (text.empty() || *end != '\0') return fail("bad number for " + key + ": '" + text + "'");
        return true;
    }

    // Keys not taken by the handler are mistakes.
    bool checkKeys(const Line& line, std::initializer_list<const char*> known) {
        // Run by the handlers before they read values, so a misspelt optional key is reported
        // instead of being ignored.
        std::set<std::string> allowed(known.begin(), known.end());
        for (const auto& kv : line.values) {
            if (!allowed.count(kv.first)) return fail("unknown key " + kv.first + " for " + line.keyword);
        }
        return true;
    }

    bool required(const Line& line, const char* key, std::string& value) {
        const auto it = line.values.find(key);
        if (it == line.values.end()) return fail(line.keyword + " needs " + key);
        value = it->second;
        return true;
    }

    bool intValue(const Line& line, const char* key, long long lo, long long hi, long long& out) {
        std::string text;
        return required(line, key, text) && toInt(key, text, lo, hi, out);
    }

    // An absent key succeeds and leaves out untouched, so the caller sets the default beforehand.
    // A key that is present but malformed still fails.
    bool optionalInt(const Line& line, const char* key, long long lo, long long hi, long long& out) {
        const auto it = line.values.find(key);
        return it == line.values.end() || toInt(key, it->second, lo, hi, out);
    }

    // Splits at commas, and each item must pass toInt. Empty text gives an empty list, "1,,2"
    // fails on its empty item, and a comma at the very end adds no item.
    bool list(const std::string& key, const std::string& text, long long lo, long long hi, std::vector<long long>& out) {
        out.clear();
        std::string item;
        std::istringstream items(text);
        while (std::getline(items, item, ',')) {
            long long v = 0;
            if (!toInt(key, item, lo, hi, v)) return false;
            out.push_back(v);
        }
        return true;
    }

    // When need is false, a missing key leaves a and b at the caller's values. When the key is
    // present it must hold exactly two numbers, whatever need says.
    bool pair(const Line& line, const char* key, int& a, int& b, bool need) {
        const auto it = line.values.find(key);
        if (it == line.values.end()) return need ? fail(line.keyword + " needs " + key) : true;
        std::vector<long long> v;
        if (!list(key, it->second, INT_MIN, INT_MAX, v)) return false;
        if (v.size() != 2) return fail(std::string(key) + " takes two numbers: x,y");
        a = static_cast<int>(v[0]);
        b = static_cast<int>(v[1]);
        return true;
    }

    // flag= gives the word; flip= and zoom= then set its flip bits and scale step.
    bool flagWord(const Line& line, const char* rawKey, int& flag) {
        // The range covers both spellings of a 32-bit word: -1 and 0xFFFFFFFF end up as the same
        // bits in flag.
        long long raw = 0;
        if (!optionalInt(line, rawKey, INT_MIN, UINT_MAX, raw)) return false;
        flag = static_cast<int>(static_cast<unsigned int>(raw));
        const auto flip = line.values.find("flip");
        if (flip != line.values.end()) {
            const std::string& f = flip->second;
            if (f != "none" && f != "x" && f != "y" && f != "xy") return fail("flip is none, x, y or xy");
            // Runs for flip=none as well, passing false for both axes. Leaving flip= out is
            // different: the word from the raw key then stays as it was given.
            cmap::iImage::SetXYTurn(flag, f.find('x') != std::string::npos, f.find('y') != std::string::npos);
        }
        const auto zoom = line.values.find("zoom");
        if (zoom != line.values.end()) {
            float scale = 1.0f;
            if (!toFloat("zoom", zoom->second, scale)) return false;
            cmap::iImage::SetScaleToFlag(flag, scale);
        }
        return true;
    }

    bool handle(const Line& line) {
        const std::string& k = line.keyword;
        if (k == "map") return handleMap(line);
        if (k == "size") return handleSize(line);
        if (k == "tile_layer") return handleTileLayer(line);
        if (k == "adornment_layer") return handleAdornmentLayer(line);
        if (k == "meta_layer") return handleMetaLayer(line);
        // fill is shared by two layer kinds. It goes to the cells when a tile layer is current,
        // otherwise it falls through to handleMeta, which refuses it unless a meta layer is
        // current.
        if (k == "cell" || (k == "fill" && m_tile != nullptr)) return handleCell(line);
        if (k == "elem") return handleElem(line);
        if (k == "legend" || k == "fill" || k == "rect" || k == "row") return handleMeta(line);
        return fail("unknown keyword " + k);
    }

    bool handleMap(const Line& line) {
        long long id = 0;
        if (!checkKeys(line, {"id", "name"}) || !intValue(line, "id", INT_MIN, INT_MAX, id)) return false;
        const auto name = line.values.find("name");
        // The length is tested before the id is set, so a refused map line changes nothing in the
        // map.
        if (name != line.values.end() && name->second.size() > 255) return fail("the map name holds at most 255 bytes");
        m_out.map.SetMapId(static_cast<int>(id));
        if (name != line.values.end()) m_out.map.SetMapName(name->second);
        return true;
    }

    // Zero is accepted for each of the four values. The upper limit keeps them within a signed
    // 16-bit number.
    bool handleSize(const Line& line) {
        long long cols = 0, rows = 0, tw = 0, th = 0;
        if (!checkKeys(line, {"columns", "rows", "tile_width", "tile_height"}) ||
            !intValue(line, "columns", 0, SHRT_MAX, cols) || !intValue(line, "rows", 0, SHRT_MAX, rows) ||
            !intValue(line, "tile_width", 0, SHRT_MAX, tw) || !intValue(line, "tile_height", 0, SHRT_MAX, th))
            return false;
        m_out.map.SetMapSize(static_cast<unsigned int>(cols), static_cast<unsigned int>(rows),
                             static_cast<unsigned int>(tw), static_cast<unsigned int>(th));
        return true;
    }

    // id= and name= of a layer line; a name is kept as given (the map's default otherwise).
    bool layerHead(const Line& line, cmap::Layer& layer) {
        // The layer being built is not in records until select runs, so its own id cannot clash
        // with itself here.
        auto taken = [&](long long id) {
            for (const cmap::Layer* other : m_out.records) {
                if (other->GetLayerID() == id) return true;
            }
            return false;
        };
        // Without id= the smallest id no earlier record has, meta layers included.
        long long id = 1;
        while (taken(id)) ++id;
        // An explicit id= replaces the one found above, so it has to be tested again. With ids 1,
        // 2 and 4 in use, a line without id= gets 3, while id=4 is refused.
        if (!optionalInt(line, "id", SHRT_MIN, SHRT_MAX, id)) return false;
        if (taken(id)) return fail("layer id " + std::to_string(id) + " is taken");
        layer.SetLayerID(static_cast<int>(id));
        const auto name = line.values.find("name");
        if (name != line.values.end()) {
            if (name->second.size() > 1023) return fail("a layer name holds at most 1023 bytes");
            layer.SetName(name->second);
        }
        return true;
    }

    bool grid(const Line& line, long long& cw, long long& ch, long long& cols, long long& rows) {
        // The products are computed in 64 bits, where two int-sized factors cannot overflow. Pixel
        // width and height must fit an int, and the cell count may not pass 268435456: 20000 x
        // 20000 cells of 16 pixels are only 320000 pixels a side, yet their 400000000 cells are
        // refused.
        return intValue(line, "cell_width", 1, INT_MAX, cw) && intValue(line, "cell_height", 1, INT_MAX, ch) &&
               intValue(line, "columns", 0, INT_MAX, cols) && intValue(line, "rows", 0, INT_MAX, rows) &&
               (cols * cw <= INT_MAX && rows * ch <= INT_MAX && cols * rows <= (1LL << 28) ? true
                                                                                            : fail("the grid is too large"));
    }

    // Keys and grid are checked before the map gets a layer. The grid is set before the next line
    // is read because cell lines compare their position with it. select comes last, so only a
    // complete layer becomes current and is recorded.
    bool handleTileLayer(const Line& line) {
        long long cw = 0, ch = 0, cols = 0, rows = 0;
        if (!checkKeys(line, {"id", "name", "cell_width", "cell_height", "columns", "rows"}) ||
            !grid(line, cw, ch, cols, rows))
            return false;
        cmap::Background* layer = m_out.map.AddTileLayer(-1);
        if (!layerHead(line, *layer)) return false;
        layer->SetCellWHAndNum(static_cast<int>(cw), static_cast<int>(ch), static_cast<int>(cols), static_cast<int>(rows));
        select(layer, nullptr, nullptr);
        return true;
    }

    // This kind has no grid; its elements carry their own positions in pos=.
    bool handleAdornmentLayer(const Line& line) {
        if (!checkKeys(line, {"id", "name"})) return false;
        cmap::ElemGroup* layer = m_out.map.AddAdornmentLayer(-1);
        if (!layerHead(line, *layer)) return false;
        select(nullptr, layer, nullptr);
        return true;
    }

    bool handleMetaLayer(const Line& line) {
        long long cw = 0, ch = 0, cols = 0, rows = 0, kind = 0;
        if (!checkKeys(line, {"id", "name", "kind", "cell_width", "cell_height", "columns", "rows"}) ||
            !intValue(line, "kind", SCHAR_MIN, SCHAR_MAX, kind) || !grid(line, cw, ch, cols, rows))
            return false;
        m_out.metaLayers.push_back(m_out.map.AddMetaLayer());
        cmap::MetaLayer* layer = m_out.metaLayers.back().get();
        // A default that layerHead replaces when name= is given. The number counts meta layers
        // only, the new one included, so the third is meta_layer_3 whatever other layers precede
        // it.
        layer->SetName("meta_layer_" + std::to_string(m_out.metaLayers.size()));
        if (!layerHead(line, *layer)) return false;
        layer->SetMetaKind(static_cast<int>(kind));
        layer->SetCellWHAndNum(static_cast<int>(cw), static_cast<int>(ch), static_cast<int>(cols), static_cast<int>(rows));
        select(nullptr, nullptr, layer);
        return true;
    }

    // Callers pass exactly one non-null layer. Clearing the other two makes a line meant for
    // another kind of layer fail instead of changing an earlier one. Appending to records here
    // keeps the layers in the order of the text.
    void select(cmap::Background* tile, cmap::ElemGroup* adornment, cmap::MetaLayer* meta) {
        m_tile = tile;
        m_adornment = adornment;
        m_meta = meta;
        m_out.records.push_back(tile ? static_cast<cmap::Layer*>(tile)
                                     : adornment ? static_cast<cmap::Layer*>(adornment) : meta);
    }

    bool handleCell(const Line& line) {
        if (m_tile == nullptr) return fail(line.keyword + " belongs to a tile_layer");
        const bool fill = line.keyword == "fill";
        // A fill covers the whole grid, so col and row count as unknown keys for it.
        if (!checkKeys(line, fill ? std::initializer_list<const char*>{"images", "flag", "flip", "zoom"}
                                  : std::initializer_list<const char*>{"col", "row", "images", "flag", "flip", "zoom"}))
            return false;
        long long col = 0, row = 0;
        if (!fill && (!intValue(line, "col", 0, INT_MAX, col) || !intValue(line, "row", 0, INT_MAX, row))) return false;
        // intValue has already refused negative positions, so only the upper bounds are left to
        // test.
        if (!fill && (col >= m_tile->GetColNum() || row >= m_tile->GetRowNum())) return fail("cell outside the grid");
        std::vector<long long> images;
        const auto it = line.values.find("images");
        if (it != line.values.end() && !list("images", it->second, INT_MIN, INT_MAX, images)) return false;
        if (images.size() > static_cast<size_t>(SHRT_MAX)) return fail("too many images in one cell");
        int flag = 0;
        if (!flagWord(line, "flag", flag)) return false;
        // Clearing first lets a later line replace an earlier one: after a fill with images=5, a
        // cell line with images=7,8 puts in just those two. The ids go in one by one in the order
        // given, all with the same flag. Without images= the cell is cleared and still gets the
        // flag.
        auto setCell = [&](int c, int r) {
            m_tile->ClearCell(c, r);
            for (long long id : images) m_tile->SetCellImage(static_cast<int>(id), flag, c, r);
            m_tile->SetCellFlag(flag, c, r);
        };
        if (!fill) {
            setCell(static_cast<int>(col), static_cast<int>(row));
            return true;
        }
        for (int r = 0; r < m_tile->GetRowNum(); ++r) {
            for (int c = 0; c < m_tile->GetColNum(); ++c) setCell(c, r);
        }
        return true;
    }

    // The element is assembled in a local and added at the very end, so a refused line adds
    // nothing to the layer.
    bool handleElem(const Line& line) {
        if (m_adornment == nullptr) return fail("elem belongs to an adornment_layer");
        if (!checkKeys(line, {"image", "pos", "size", "basis", "draw", "scale", "flip", "zoom", "alpha", "blend", "equation"}))
            return false;
        cmap::AdornmentElem elem;
        long long image = 0;
        if (!intValue(line, "image", INT_MIN, INT_MAX, image) || !pair(line, "pos", elem.m_posX, elem.m_posY, true) ||
            !pair(line, "size", elem.m_width, elem.m_height, true) ||
            !pair(line, "basis", elem.m_basisX, elem.m_basisY, false) || !flagWord(line, "scale", elem.m_scaleFlag))
            return false;
        elem.m_imageId = static_cast<int>(image);
        // draw= gives the whole word, 255 if absent. alpha, blend and equation are then applied on
        // top of it in that fixed order, wherever they stand in the line.
        long long draw = 255;
        if (!optionalInt(line, "draw", INT_MIN, UINT_MAX, draw)) return false;
        elem.m_drawType = static_cast<int>(static_cast<unsigned int>(draw));
        const auto alpha = line.values.find("alpha");
        if (alpha != line.values.end()) {
            float a = 1.0f;
            if (!toFloat("alpha", alpha->second, a)) return false;
            cmap::iImage::SetAlphaToDrawType(elem.m_drawType, a);
        }
        int src = 0, dst = 0;
        if (line.values.count("blend")) {
            if (!pair(line, "blend", src, dst, true)) return false;
            // Both indexes are checked before either is put into the draw word.
            if (src < 0 || src > 15 || dst < 0 || dst > 15) return fail("blend factor indexes are 0 to 15");
            cmap::iImage::SetBlendFunc(elem.m_drawType, src, dst);
        }
        // -1 stands for an absent key, which keeps equation=0 apart from no equation at all; the
        // accepted range starts at 0.
        long long equation = -1;
        if (!optionalInt(line, "equation", 0, 7, equation)) return false;
        if (equation >= 0) cmap::iImage::SetEquationExt(elem.m_drawType, static_cast<int>(equation));
        m_adornment->AddElem(elem);
        return true;
    }

    // Serves four keywords: legend adds a colour and value pair and leaves the cells alone, while
    // row, rect and fill write cell values from 0 to 255.
    bool handleMeta(const Line& line) {
        if (m_meta == nullptr) return fail(line.keyword + " belongs to a meta_layer");
        const std::string& k = line.keyword;
        if (k == "legend") {
            long long color = 0, value = 0;
            if (!checkKeys(line, {"color", "value"}) || !intValue(line, "color", INT_MIN, UINT_MAX, color) ||
                !intValue(line, "value", 0, UCHAR_MAX, value))
                return false;
            // The colour may be written signed or unsigned, as the flag words may. The value is
            // passed as a signed char, so 200 arrives as -56 with the same bits.
            if (!m_meta->AddLegend(static_cast<int>(static_cast<unsigned int>(color)),
                                   static_cast<signed char>(static_cast<unsigned char>(value))))
                return fail("legend colour or value already in the legend");
            return true;
        }
        long long value = 0;
        if (k == "row") {
            long long index = 0;
            std::vector<long long> values;
            std::string text;
            // The last valid index is the row count less one. A layer without rows makes that -1,
            // so every index is out of range.
            if (!checkKeys(line, {"index", "values"}) || !intValue(line, "index", 0, m_meta->GetRowNum() - 1LL, index) ||
                !required(line, "values", text) || !list("values", text, 0, UCHAR_MAX, values))
                return false;
            // A row may be shorter than the grid: values=1,0,2 with five columns sets the first
            // three cells and leaves the other two as they were.
            if (values.size() > static_cast<size_t>(m_meta->GetColNum())) return fail("more values than columns");
            for (size_t c = 0; c < values.size(); ++c)
                *m_meta->GetCellInfo(static_cast<int>(c), static_cast<int>(index)) = static_cast<unsigned char>(values[c]);
            return true;
        }
        // The starting values span the whole grid, which is what fill uses; rect overwrites all
        // four.
        long long col = 0, row = 0, cols = m_meta->GetColNum(), rows = m_meta->GetRowNum();
        if (k == "rect") {
            if (!checkKeys(line, {"col", "row", "columns", "rows", "value"}) || !intValue(line, "col", 0, INT_MAX, col) ||
                !intValue(line, "row", 0, INT_MAX, row) || !intValue(line, "columns", 0, INT_MAX, cols) ||
                !intValue(line, "rows", 0, INT_MAX, rows))
                return false;
            // The sums are 64-bit, so large inputs cannot wrap past the test. With five columns,
            // col=3 columns=2 just fits because 3 + 2 = 5. A rect with no columns or no rows
            // passes and writes nothing.
            if (col + cols > m_meta->GetColNum() || row + rows > m_meta->GetRowNum()) return fail("rect outside the grid");
        } else if (!checkKeys(line, {"value"})) {
            return false;
        }
        // Read before the loops, so a bad value leaves all cells unchanged.
        if (!intValue(line, "value", 0, UCHAR_MAX, value)) return false;
        for (long long r = row; r < row + rows; ++r) {
            for (long long c = col; c < col + cols; ++c)
                *m_meta->GetCellInfo(static_cast<int>(c), static_cast<int>(r)) = static_cast<unsigned char>(value);
        }
        return true;
    }

    // These three refer to the caller's objects, so a Parser must not outlive the call that made
    // it.
    const std::string& m_name;
    MapDescription& m_out;
    std::string& m_error;
    int m_lineNo = 0;
    // The current layer. At most one of the three is set, and all are null until the first layer
    // line, so a cell or elem line before it is refused.
    cmap::Background* m_tile = nullptr;
    cmap::ElemGroup* m_adornment = nullptr;
    cmap::MetaLayer* m_meta = nullptr;
};

}  // namespace

// Each call uses a fresh Parser, so neither the line number nor the current layer carries over,
// even when out is passed again.
bool parseDescription(const std::string& text, const std::string& name, MapDescription& out, std::string& error) {
    return Parser(name, out, error).parse(text);
}

// The header is written first, then each layer in records order. A layer that is in the map but
// not in records is not saved by this loop. An empty result means that the stream gave no bytes.
std::string writeMapFile(const MapDescription& description) {
    MemoryStream stream;
    stream.SetAccessMode(iStream::ReadWriteAccess);
    stream.Open();
    description.map.SaveHeader(stream);
    for (const cmap::Layer* layer : description.records) layer->Save(stream);
    const char* bytes = static_cast<const char*>(stream.GetRawPointer());
    // The bytes are copied with their explicit size, since they may contain zeros and the stream
    // is gone after the return.
    return bytes != nullptr ? std::string(bytes, static_cast<size_t>(stream.GetSize())) : std::string();
}

}  // namespace mapgen
