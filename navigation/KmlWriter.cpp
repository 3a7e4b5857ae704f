/*
 * Builds a KML document from the canvas model's shapes, soundings and vessel position, and writes
 * it as plain KML or as a KMZ zip. BuildKmlDocument walks the shape ids in order and maps each
 * shape's layer to one of four shared track styles. It converts every grid point through the
 * caller's function via Converter and appends placemark elements to a Lines buffer joined by CR
 * LF. KmlDocument::tracks is one counter that numbers lines, line strings, polygons and points
 * alike. The finished bytes go to WriteKmlFile as they are, or to WriteKmzFile, which zips them in
 * memory first with KmzArchiveBytes.
 */
#include "navigation/KmlWriter.h"

#include <zip.h>

#include <QString>
#include <vector>

#include "canvas/CanvasModel.h"
#include "navigation/StandardLayers.h"
#include "platform/TextFiles.h"
#include "platform/VclText.h"

namespace {

constexpr const char* kDepthIcon = "https://maps.google.com/mapfiles/kml/shapes/shaded_dot.png";
constexpr const char* kPointIcon =
    "https://maps.google.com/mapfiles/kml/shapes/placemark_circle.png";
constexpr const char* kVesselIcon = "https://maps.google.com/mapfiles/kml/shapes/sailing.png";

// The document as lines, each ended by CR LF.
class Lines {
  public:
    // Nothing here checks the line for breaks of its own, so names reach it through KmlEscape,
    // which turns control characters into blanks.
    void Add(std::string_view line) {
        text_.append(line);
        text_.append("\r\n");
    }
    std::string& Text() { return text_; }

  private:
    std::string text_;
};

// The KML texts of a shape's points, all converted, or nothing.
class Converter {
  public:
    // Holds a reference to the function, not a copy, so the function must outlive the Converter;
    // in BuildKmlDocument both live for the whole call.
    explicit Converter(const KmlGridToGeographicFn& toGeographic) : toGeographic_(toGeographic) {}
    // On failure `out` keeps its previous text; callers must check the result before using it.
    bool Point(double x, double y, std::string& out) const {
        double latitude = 0, longitude = 0;
        if (!toGeographic_(x, y, latitude, longitude)) return false;
        out = KmlCoordinate(latitude, longitude);
        return true;
    }

  private:
    const KmlGridToGeographicFn& toGeographic_;
};

void AddLineString(Lines& lines, int counter, const std::string& style,
                   const std::string& coordinates) {
    lines.Add("<Placemark>");
    lines.Add("<name>Track_" + std::to_string(counter) + "</name>");
    lines.Add("<styleUrl>" + style + "</styleUrl>");
    lines.Add("<LineString>");
    lines.Add("<coordinates>" + coordinates + "</coordinates>");
    lines.Add("</LineString>");
    lines.Add("</Placemark>");
}

// A polyline's vertices on one line of their own between the tags.
void AddVertexLineString(Lines& lines, int counter, const std::string& style,
                         const std::string& coordinates) {
    lines.Add("<Placemark>");
    lines.Add("<name>Track_" + std::to_string(counter) + "</name>");
    lines.Add("<styleUrl>" + style + "</styleUrl>");
    lines.Add("<LineString>");
    lines.Add("<coordinates>");
    lines.Add(coordinates);
    lines.Add("</coordinates>");
    lines.Add("</LineString>");
    lines.Add("</Placemark>");
}

// The track styles: the shared style of a layer's lines, by its id, and
// its colour (aabbggrr).
struct TrackStyle {
    const char* id;
    const char* color;
};
// Each colour reads alpha, blue, green, red: ff0000ff is alpha ff, blue 00, green 00, red ff, an
// opaque red.
constexpr TrackStyle kFixStyle{"trackFix", "ff00ff00"};
constexpr TrackStyle kFloatStyle{"trackFloat", "ff00ffff"};
constexpr TrackStyle kNofixStyle{"trackNofix", "ff0000ff"};
constexpr TrackStyle kOtherStyle{"trackOther", "ffff00ff"};

// The line style of a track style: its colour, 2 pixels wide. Written once
// per shared style and into each polygon's inline style.
std::string LineStyle(const TrackStyle& style) {
    return std::string("<LineStyle><color>") + style.color + "</color><width>2</width></LineStyle>";
}

// A closed shape's ring (its first vertex repeated at the end) as a polygon.
// The style is inline: the shared line style's colour and width, with no
// fill, so the viewer draws the outline the canvas draws.
void AddVertexPolygon(Lines& lines, int counter, const TrackStyle& style,
                      const std::string& coordinates) {
    lines.Add("<Placemark>");
    lines.Add("<name>Track_" + std::to_string(counter) + "</name>");
    lines.Add("<Style>" + LineStyle(style) + "<PolyStyle><fill>0</fill></PolyStyle></Style>");
    lines.Add("<Polygon><outerBoundaryIs><LinearRing>");
    lines.Add("<coordinates>");
    lines.Add(coordinates);
    lines.Add("</coordinates>");
    lines.Add("</LinearRing></outerBoundaryIs></Polygon>");
    lines.Add("</Placemark>");
}

// True for empty text and for text of spaces and control bytes only; UTF-8 multibyte bytes are
// 0x80 or above, so they count as visible.
bool IsBlankText(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 0x20) return false;
    return true;
}

void AddPoint(Lines& lines, const std::string& escapedName, const std::string& styleLine,
              const std::string& coordinate) {
    lines.Add("<Placemark>");
    lines.Add("<name>" + escapedName + "</name>");
    lines.Add(styleLine);
    lines.Add("<Point>");
    lines.Add("<coordinates>" + coordinate + "</coordinates>");
    lines.Add("</Point>");
    lines.Add("</Placemark>");
}

// A zip archive holding `kmlBytes` as "doc.kml", made in memory, so the
// file itself is written the way every other file is.
bool KmzArchiveBytes(std::string_view kmlBytes, std::string& archiveBytes) {
    zip_error_t error;
    zip_error_init(&error);
    // An empty, growable buffer source is the archive's target; ZIP_TRUNCATE starts the archive
    // empty in it.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!buffer) return false;
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, nullptr);
    if (!archive) {
        // The archive did not take the source when the open failed, so it is freed here.
        zip_source_free(buffer);
        return false;
    }
    zip_source_keep(buffer);  // its bytes are read after the archive is closed
    // The buffer is not copied: kmlBytes must stay valid until zip_close, which is when it is read
    // and compressed.
    zip_source_t* entry = zip_source_buffer(archive, kmlBytes.data(), kmlBytes.size(), 0);
    bool ok = entry && zip_file_add(archive, "doc.kml", entry, ZIP_FL_ENC_UTF_8) >= 0;
    // The archive owns the entry only after zip_file_add succeeds, so a failed add frees it here.
    if (!ok && entry) zip_source_free(entry);
    if (ok) ok = zip_close(archive) == 0;
    if (!ok) zip_discard(archive);
    zip_stat_t stat;
    zip_stat_init(&stat);
    // After the close, the buffer source holds the finished archive; stat gives its size and open
    // readies it for reading from the start.
    if (ok) ok = zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0;
    if (ok) {
        archiveBytes.resize(static_cast<size_t>(stat.size));
        ok = zip_source_read(buffer, archiveBytes.data(), stat.size) ==
             static_cast<zip_int64_t>(stat.size);
        zip_source_close(buffer);
    }
    // Drops the reference taken by zip_source_keep, which frees the buffer on every path that
    // reaches here.
    zip_source_free(buffer);
    return ok;
}

}  // namespace

// KML puts longitude first: latitude -33.5 and longitude 12.25 give "12.25000000,-33.50000000,0".
std::string KmlCoordinate(double latitudeDeg, double longitudeDeg) {
    using platform::FloatFormat;
    return platform::FloatToStrF(longitudeDeg, FloatFormat::Fixed, 18, 8) + "," +
           platform::FloatToStrF(latitudeDeg, FloatFormat::Fixed, 18, 8) + ",0";
}

// Quotes pass unchanged, which holds because the results only go into element text here. Bytes
// from 0x80 up are kept, so UTF-8 survives: "A&B<tab>C" becomes "A&amp;B C".
std::string KmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (u < 0x20 || u == 0x7F)
            out += ' ';  // XML 1.0 refuses most of them, and a line break would split the line
        else
            out += c;
    }
    return out;
}

namespace {

// Shapes written between two reports of the progress.
constexpr std::size_t kShapesPerReport = 65536;

}  // namespace

KmlDocument BuildKmlDocument(const TCanvasModel& model, const std::string& documentName,
                             const KmlGridToGeographicFn& toGeographic, double vesselEasting,
                             double vesselNorthing, const std::function<void(int)>& progress) {
    KmlDocument doc;
    Lines lines;
    // The byte-order mark is set before the first Add, so it sits at the very start, ahead of the
    // XML declaration on the same line.
    lines.Text() = "\xEF\xBB\xBF";
    lines.Add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    lines.Add("<kml xmlns=\"http://www.opengis.net/kml/2.2\">");
    lines.Add("<Document>");
    lines.Add("<name>" + KmlEscape(documentName) + "</name>");
    // The four track styles, then the depth and point icon styles: six shared styles, all ahead of
    // the placemarks.
    for (const TrackStyle& style : {kFixStyle, kFloatStyle, kNofixStyle, kOtherStyle})
        lines.Add(std::string("<Style id=\"") + style.id + "\">" + LineStyle(style) + "</Style>");
    lines.Add(std::string("<Style id=\"depthStyle\"><IconStyle><scale>0.5</scale><Icon><href>") +
              kDepthIcon + "</href></Icon></IconStyle></Style>");
    lines.Add(std::string("<Style id=\"pointStyle\"><IconStyle><scale>0.6</scale><Icon><href>") +
              kPointIcon + "</href></Icon></IconStyle></Style>");

    // The layer indices are looked up once; each shape's layer is compared against them inside the
    // loop.
    const int fixLayer = model.FindLayer(QStringLiteral("track_fix"));
    const int floatLayer = model.FindLayer(QStringLiteral("track_float"));
    const int nofixLayer = model.FindLayer(QStringLiteral("track_nofix"));
    const int vesselLayer = model.FindLayer(QString::fromUtf8(kVesselLayerName));
    const int gridLayer = model.FindLayer(QString::fromUtf8(kGridLayerName));
    const Converter convert(toGeographic);
    // Aliases the result's count, so the last number used plus one is returned without a copy.
    int& counter = doc.tracks;
    // Scratch strings reused by every shape to keep their capacity.
    std::string a, b, text, vertices;

    const std::vector<std::int32_t> ids = model.GetShapeIds();
    std::size_t done = 0;
    for (const int id : ids) {
        // done counts every id, vessel and grid shapes included. With 200000 shapes the reports
        // are 32, 65 and 98; 100 is reported only when the count is a multiple of 65536.
        if (progress && ++done % kShapesPerReport == 0)
            progress(static_cast<int>(100.0 * static_cast<double>(done) /
                                      static_cast<double>(ids.size())));
        const int layer = model.GetShapeLayer(id);
        // Left out silently: neither written nor counted as skipped.
        if (layer == vesselLayer || layer == gridLayer) continue;
        // The shared style, and its colour for the polygons' inline style.
        const TrackStyle& trackStyle = layer == fixLayer     ? kFixStyle
                                       : layer == floatLayer ? kFloatStyle
                                       : layer == nofixLayer ? kNofixStyle
                                                             : kOtherStyle;
        const std::string style = std::string("#") + trackStyle.id;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        switch (model.GetShapeType(id)) {
            case ShapeType::Line:
                // A line whose end points cannot be read is left out without counting as skipped;
                // only a failed conversion counts.
                if (!model.GetShapeEndPoints(id, x1, y1, x2, y2)) break;
                if (!convert.Point(x1, y1, a) || !convert.Point(x2, y2, b)) {
                    ++doc.skipped;
                    break;
                }
                AddLineString(lines, counter++, style, a + " " + b);
                break;
            case ShapeType::Point:
                if (!model.GetPointXY(id, x1, y1)) break;
                if (!convert.Point(x1, y1, a)) {
                    ++doc.skipped;
                    break;
                }
                // Points share the track counter, so a point written right after Track_3 is
                // Point_4.
                AddPoint(lines, "Point_" + std::to_string(counter++),
                         "<styleUrl>#pointStyle</styleUrl>", a);
                break;
            case ShapeType::Text:
                // A text of nothing but blanks would be a placemark without a name.
                if (!model.GetTextInfo(id, x1, y1, text) || IsBlankText(text)) break;
                if (!convert.Point(x1, y1, a)) {
                    ++doc.skipped;
                    break;
                }
                // Texts are named by their own escaped text and do not advance the counter.
                AddPoint(lines, KmlEscape(text), "<styleUrl>#pointStyle</styleUrl>", a);
                break;
            default: {
                // Every other shape type is read as a vertex list; fewer than two vertices leaves
                // it out uncounted.
                const int n = model.GetPolylinePointCount(id);
                if (n < 2) break;
                const TPlovanPolyline* polyline = AsPolyline(model.FindShape(id));
                // Closed needs the flag and at least three vertices; a closed two-vertex shape is
                // written as a line string.
                const bool closed = polyline && polyline->Closed == 1 && n >= 3;
                vertices.clear();
                bool converted = true;
                std::string first;
                // The loop stops at the first refused vertex; the partial vertex text is then
                // dropped with the shape.
                for (int i = 0; i < n && converted; ++i) {
                    converted =
                        convert.Point(model.GetPolylineX(id, i), model.GetPolylineY(id, i), a);
                    if (i > 0) vertices += ' ';
                    vertices += a;
                    if (i == 0) first = a;
                }
                if (!converted) {
                    ++doc.skipped;
                    break;
                }
                if (!closed) {
                    AddVertexLineString(lines, counter++, style, vertices);
                } else {
                    // The ring ends where it starts, once.
                    if (a != first) vertices += ' ' + first;
                    AddVertexPolygon(lines, counter++, trackStyle, vertices);
                }
                break;
            }
        }
    }

    // Each sounding is named by its depth with two decimals and "m", as in "12.35m", and is
    // counted only when written.
    for (const TSounding& s : model.GetSoundings()) {
        if (!convert.Point(s.X, s.Y, a)) {
            ++doc.skipped;
            continue;
        }
        AddPoint(lines, platform::FloatToStrF(s.Z, platform::FloatFormat::Fixed, 5, 2) + "m",
                 "<styleUrl>#depthStyle</styleUrl>", a);
        ++doc.soundings;
    }

    // A vessel at exactly grid (0, 0) is taken as no position: it is neither written nor counted
    // as skipped.
    if (vesselEasting != 0 || vesselNorthing != 0) {
        if (convert.Point(vesselEasting, vesselNorthing, a))
            AddPoint(lines, "Vessel",
                     std::string("<Style><IconStyle><Icon><href>") + kVesselIcon +
                         "</href></Icon></IconStyle></Style>",
                     a);
        else
            ++doc.skipped;
    }
    lines.Add("</Document>");
    lines.Add("</kml>");
    // Moves the text out; the Lines object is not used again.
    doc.bytes = std::move(lines.Text());
    return doc;
}

bool WriteKmlFile(const std::string& path, std::string_view bytes) {
    // Per the platform call's name, the file is written atomically; no partial KML is left on
    // failure.
    return platform::WriteFileAtomic(path, bytes);
}

bool WriteKmzFile(const std::string& path, std::string_view kmlBytes) {
    std::string archive;
    // The archive is built in full first, so nothing is written when zipping fails.
    return KmzArchiveBytes(kmlBytes, archive) && platform::WriteFileAtomic(path, archive);
}
