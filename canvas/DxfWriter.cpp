/*
 * Builds an R12 ASCII DXF file in memory and writes it out. DxfExportText appends every pair
 * through PairWriter into one string in a fixed order: the HEADER section, then a LAYER table,
 * then one ENTITIES entry per visible shape. DistinctLayerNames works out the layer names once
 * from the layers the shapes use, and both the table and the entities look them up in that one
 * map. DxfExportName turns each name and text into Windows-1254 bytes with escapes. ExportDXF
 * hands the finished string to an atomic file write and turns a std::exception into false.
 */
#include "canvas/DxfWriter.h"

#include <QSet>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "platform/TextCodec.h"
#include "platform/TextFiles.h"

namespace {

// Appends pairs to a string it does not own, so the string must outlive the writer; pairs land in
// the order of the calls.
class PairWriter {
  public:
    explicit PairWriter(std::string& out) : FOut(out) {}
    // The code goes out in decimal; 16 bytes hold any int, which takes at most 11 characters with
    // its sign.
    void Pair(int code, std::string_view value) {
        char buffer[16];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, code);
        FOut.append(buffer, r.ptr);
        FOut += "\r\n";
        FOut += value;
        FOut += "\r\n";
    }
    // Fixed notation with six decimals: 1.5 gives "1.500000" and -0.25 gives "-0.250000".
    void Real(int code, double value) {
        // A value that is no number has no DXF form; the origin keeps the
        // file readable.
        if (!std::isfinite(value)) value = 0;
        // The fixed form of the largest double has over 300 integer digits, so 400 bytes hold it
        // with its six decimals.
        char buffer[400];
        const auto r =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
        Pair(code, std::string_view(buffer, r.ptr - buffer));
    }

  private:
    std::string& FOut;
};

// The characters DxfExportName replaces with "_" in layer names; every other character passes.
bool RefusedInLayerName(char32_t c) {
    switch (c) {
        case '<':
        case '>':
        case '/':
        case '\\':
        case '"':
        case ':':
        case ';':
        case '?':
        case '*':
        case '|':
        case '=':
        case '`':
            return true;
        default:
            return false;
    }
}

// One VERTEX of a POLYLINE, on the same layer as its polyline, with z written as a fixed zero.
void Vertex(PairWriter& w, const std::string& layer, double x, double y) {
    w.Pair(0, "VERTEX");
    w.Pair(8, layer);
    w.Real(10, x);
    w.Real(20, y);
    w.Pair(30, "0.0");
}

// The exported name of every listed layer that exists. CAD takes layer names
// without regard to case, so two layers whose names come out the same that
// way would merge: the first keeps the name, each later one gets the lowest
// suffix "_2", "_3" ... that no other layer's name holds.
std::unordered_map<int, std::string> DistinctLayerNames(const TCanvasModel& model,
                                                        const std::vector<int>& ids) {
    // Names are compared as their Windows-1254 bytes decoded and lower-cased, so "Road" and "ROAD"
    // collide.
    auto key = [](const std::string& name) {
        return QString::fromStdString(platform::Windows1254ToUtf8(name)).toLower();
    };
    // The first loop records every unchanged exported name in `taken` before any renaming, so a
    // suffix never takes a name that a later layer holds as it stands.
    std::unordered_map<int, std::string> names;
    QSet<QString> taken;
    for (int id : ids)
        if (const TCanvasLayer* layer = model.FindLayerById(id)) {
            names[id] = DxfExportName(layer->Name, true);
            taken.insert(key(names[id]));
        }
    QSet<QString> given;
    for (int id : ids) {
        const auto found = names.find(id);
        if (found == names.end()) continue;
        std::string& name = found->second;
        // Example: layers "Road", "ROAD", "ROAD_2" in that order. "Road" keeps its name; "ROAD"
        // collides, "ROAD_2" is taken by the third layer, so it becomes "ROAD_3"; "ROAD_2" then
        // keeps its own.
        if (!given.contains(key(name))) {
            given.insert(key(name));
            continue;
        }
        std::string candidate;
        for (int suffix = 2;; ++suffix) {
            candidate = name + "_" + std::to_string(suffix);
            if (!taken.contains(key(candidate))) break;
        }
        name = candidate;
        taken.insert(key(name));
        given.insert(key(name));
    }
    return names;
}

}  // namespace

// Decodes the UTF-8 of `text` one code point at a time and writes one byte, escape or "?" for
// each.
std::string DxfExportName(const QString& text, bool layerName) {
    const std::string utf8 = text.toStdString();
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        char32_t c;
        size_t length = platform::DecodeUtf8(utf8, at, c);
        // A byte that starts no valid sequence becomes U+FFFD and is stepped over alone, so the
        // loop always advances.
        if (length == 0) c = 0xFFFD, length = 1;
        at += length;
        // C0 controls, DEL and C1 controls become blanks: a CR or LF inside a value would start a
        // new line and shift every later pair.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) c = ' ';
        if (layerName && RefusedInLayerName(c)) c = '_';
        // A negative result means Windows-1254 has no byte for the character.
        const int byte = platform::Windows1254Byte(c);
        if (byte >= 0) {
            out += static_cast<char>(byte);
        } else if (c <= 0xFFFF) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\U+%04X", static_cast<unsigned>(c));
            out += buffer;
        } else {
            out += '?';  // beyond the four digits of the escape
        }
    }
    return out;
}

namespace {

// Shapes written between two reports of the progress.
constexpr std::size_t kShapesPerReport = 65536;

}  // namespace

std::string DxfExportText(const TCanvasModel& model, const std::function<void(int)>& progress) {
    std::string out;
    // Sizes the string by an estimate per shape; a larger file only reallocates.
    out.reserve(256 + model.FShapes.size() * 96);
    PairWriter w(out);
    w.Pair(0, "SECTION");
    w.Pair(2, "HEADER");
    w.Pair(9, "$ACADVER");
    // AC1009 is R12; the code page tells readers how to decode the name and text bytes
    // DxfExportName produces.
    w.Pair(1, "AC1009");
    w.Pair(9, "$DWGCODEPAGE");
    w.Pair(3, "ANSI_1254");
    w.Pair(9, "$INSBASE");
    w.Pair(10, "0.0");
    w.Pair(20, "0.0");
    w.Pair(30, "0.0");
    // The extents are the world view rectangle, not the bounds of the shapes.
    w.Pair(9, "$EXTMIN");
    w.Real(10, model.FWorldLeft);
    w.Real(20, model.FWorldBottom);
    w.Pair(30, "0.0");
    w.Pair(9, "$EXTMAX");
    w.Real(10, model.FWorldRight);
    w.Real(20, model.FWorldTop);
    w.Pair(30, "0.0");
    w.Pair(0, "ENDSEC");

    // Layer ids in the order of first use, hidden shapes included.
    std::vector<int> ids;
    std::unordered_set<int> seen;
    // Layers of hidden shapes get a table entry too, though their entities are skipped below.
    for (const TPlovanShape* s : model.FShapes)
        if (seen.insert(s->FLayerId).second) ids.push_back(s->FLayerId);
    const std::unordered_map<int, std::string> names = DistinctLayerNames(model, ids);
    w.Pair(0, "SECTION");
    w.Pair(2, "TABLES");
    w.Pair(0, "TABLE");
    w.Pair(2, "LAYER");
    w.Pair(70, std::to_string(ids.size()));
    for (int id : ids) {
        const auto name = names.find(id);
        // An id whose layer the model does not find has no name and no table entry; its shapes go
        // on layer "0".
        if (name == names.end()) continue;
        w.Pair(0, "LAYER");
        w.Pair(2, name->second);
        w.Pair(70, "0");
        // Colour 7 and line type CONTINUOUS for every layer; the entities carry no colour of their
        // own.
        w.Pair(62, "7");
        w.Pair(6, "CONTINUOUS");
    }
    w.Pair(0, "ENDTAB");
    w.Pair(0, "ENDSEC");

    w.Pair(0, "SECTION");
    w.Pair(2, "ENTITIES");
    const std::string noLayer = "0";
    std::size_t done = 0;
    for (const TPlovanShape* s : model.FShapes) {
        // `done` is counted only when progress is set, with a report every 65536 shapes: shape
        // 65536 of 131072 reports 50.
        if (progress && ++done % kShapesPerReport == 0)
            progress(static_cast<int>(100.0 * static_cast<double>(done) /
                                      static_cast<double>(model.FShapes.size())));
        if (!s->FVisible) continue;
        const auto found = names.find(s->FLayerId);
        const std::string& layer = found == names.end() ? noLayer : found->second;
        switch (s->FShapeType) {
            case ShapeType::Rectangle: {
                const auto& r = static_cast<const TPlovanRectangle&>(*s);
                w.Pair(0, "POLYLINE");
                w.Pair(8, layer);
                // 66 = 1 says VERTEX entities follow up to SEQEND; 70 = 1 closes the polyline, so
                // four corners make the whole rectangle.
                w.Pair(66, "1");
                w.Pair(70, "1");
                Vertex(w, layer, r.X1, r.Y1);
                Vertex(w, layer, r.X2, r.Y1);
                Vertex(w, layer, r.X2, r.Y2);
                Vertex(w, layer, r.X1, r.Y2);
                w.Pair(0, "SEQEND");
                w.Pair(8, layer);
                break;
            }
            case ShapeType::Line: {
                const auto& l = static_cast<const TPlovanLine&>(*s);
                w.Pair(0, "LINE");
                w.Pair(8, layer);
                w.Real(10, l.X1);
                w.Real(20, l.Y1);
                w.Pair(30, "0.0");
                w.Real(11, l.X2);
                w.Real(21, l.Y2);
                w.Pair(31, "0.0");
                break;
            }
            case ShapeType::Polyline:
            case ShapeType::Polygon: {
                // Polylines and polygons both go through TPlovanPolyline; a failed cast or an
                // empty point list writes nothing.
                const auto* p = dynamic_cast<const TPlovanPolyline*>(s);
                if (!p || p->Points.empty()) break;
                w.Pair(0, "POLYLINE");
                w.Pair(8, layer);
                w.Pair(66, "1");
                // Closed decides whether the last vertex joins the first.
                w.Pair(70, p->Closed ? "1" : "0");
                for (const TPointD& v : p->Points) Vertex(w, layer, v.X, v.Y);
                w.Pair(0, "SEQEND");
                w.Pair(8, layer);
                break;
            }
            case ShapeType::Text: {
                const auto& t = static_cast<const TPlovanText&>(*s);
                w.Pair(0, "TEXT");
                w.Pair(8, layer);
                w.Real(10, t.X);
                w.Real(20, t.Y);
                w.Pair(30, "0.0");
                // A height that is zero or negative becomes 2.5 so that the text has a size; the
                // angle (group 50) is written only when it is not zero.
                w.Real(40, t.Height > 0 ? t.Height : 2.5);
                w.Pair(1, DxfExportName(t.Text, false));
                if (t.Angle != 0) w.Real(50, t.Angle);
                break;
            }
            case ShapeType::Point: {
                const auto& p = static_cast<const TPlovanPoint&>(*s);
                w.Pair(0, "POINT");
                w.Pair(8, layer);
                w.Real(10, p.X);
                w.Real(20, p.Y);
                w.Pair(30, "0.0");
                break;
            }
            case ShapeType::Circle: {
                const auto& c = static_cast<const TPlovanCircle&>(*s);
                w.Pair(0, "CIRCLE");
                w.Pair(8, layer);
                w.Real(10, c.X);
                w.Real(20, c.Y);
                w.Pair(30, "0.0");
                w.Real(40, c.Radius);
                break;
            }
            case ShapeType::Ellipse: {
                const auto& e = static_cast<const TPlovanEllipse&>(*s);
                // An ellipse goes out as a circle around the centre of its box with the mean of
                // its half axes: a box 0..10 by 0..4 gives centre (5, 2) and radius (2 + 5) / 2 =
                // 3.5.
                w.Pair(0, "CIRCLE");
                w.Pair(8, layer);
                w.Real(10, (e.X1 + e.X2) / 2);
                w.Real(20, (e.Y1 + e.Y2) / 2);
                w.Pair(30, "0.0");
                w.Real(40, (std::fabs(e.Y2 - e.Y1) / 2 + std::fabs(e.X2 - e.X1) / 2) / 2);
                break;
            }
            // Other shape types produce no entity.
            default:
                break;
        }
    }
    w.Pair(0, "ENDSEC");
    w.Pair(0, "EOF");
    return out;
}

bool ExportDXF(const TCanvasModel& model, const QString& fileName,
               const std::function<void(int)>& progress) {
    // If building the text throws (for memory, or a progress callback ending the pass), no file is
    // written and the answer is false.
    try {
        return platform::WriteFileAtomic(fileName.toStdString(), DxfExportText(model, progress));
    } catch (const std::exception&) {
        return false;
    }
}
