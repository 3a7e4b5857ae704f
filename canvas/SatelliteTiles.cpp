// The satellite tiles of the canvas: memory, the disk cache and the fetcher.
#include <QMetaObject>

#include "canvas/JpegTile.h"
#include "canvas/PlovanCanvas.h"
#include "canvas/TileMath.h"
#include "platform/Paths.h"
#include "platform/TextFiles.h"

TPlovanCanvas::TPlovanCanvas(QWidget* parent, tiles::TileFetcherOptions tileOptions)
    : TPlovanCanvas(parent) {
    // Options are stored after the delegated constructor has run. They reach the fetcher only when
    // GetTile first creates it, so changing FTileOptions afterwards does not affect a fetcher that
    // already exists.
    FTileOptions = std::move(tileOptions);
}

void TPlovanCanvas::LatLonToTile(double latitudeDeg, double longitudeDeg, int zoom, int& column,
                                 int& row, double& pixelX, double& pixelY) {
    tiles::LatLonToTile(latitudeDeg, longitudeDeg, zoom, column, row, pixelX, pixelY);
}

void TPlovanCanvas::TileToLatLon(int column, int row, int zoom, double& latitudeDeg,
                                 double& longitudeDeg) {
    tiles::TileToLatLon(column, row, zoom, latitudeDeg, longitudeDeg);
}

std::string TPlovanCanvas::TileCacheFolder() const {
    // An empty FMapCacheDir selects the app-data folder. Either branch gives a non-empty string,
    // so back() is valid, and the trailing slash lets TileRelativePath be appended directly.
    std::string folder = FMapCacheDir.isEmpty() ? platform::AppDataDir() + "Plovan/PHX/MapCache/"
                                                : FMapCacheDir.toStdString();
    if (folder.back() != '/') folder += '/';
    return folder;
}

// Lookup goes memory first, then the disk file, then a fetch request. A miss returns null at once;
// the tile appears later through TakeArrivedTiles and a redraw.
const QImage* TPlovanCanvas::GetTile(int zoom, int column, int row) {
    const std::string key = tiles::TileKey(zoom, column, row);
    if (const QImage* image = FTileCache.Find(key)) return image;

    const std::string file = TileCacheFolder() + tiles::TileRelativePath(zoom, column, row);
    // Read on the GUI thread, so held to the size a fetched tile may have: a
    // huge file in the cache never stalls the paint. A file that cannot be
    // read or decoded is fetched again and replaced.
    std::string bytes;
    const platform::FileReadResult read =
        platform::ReadRegularFile(file, bytes, FTileOptions.maxBodyBytes);
    if (read.ok()) {
        // The returned pointer is the memory cache's copy, so the next call for this key stops at
        // Find without touching the disk.
        if (auto image = tiles::DecodeJpegTile(bytes)) return FTileCache.Insert(key, *image);
    }

    if (!FTileFetcher) {
        // The fetcher and wake are made lazily on the first miss. The wake is created first
        // because the fetcher's callback holds its raw pointer.
        FTileWake = std::make_unique<platform::GuiWake>([this] { TakeArrivedTiles(); });
        platform::GuiWake* wake = FTileWake.get();
        FTileFetcher = std::make_unique<tiles::TileFetcher>(FTileOptions, [wake] { wake->Wake(); });
    }
    // The request carries the disk path, so a tile that failed to read or decode is requested
    // again for the same file.
    FTileFetcher->Request({zoom, column, row, file});
    // When a FTilesWanted set is attached, each missed key is recorded in it.
    if (FTilesWanted) FTilesWanted->insert(key);
    return nullptr;
}

void TPlovanCanvas::TakeArrivedTiles() {
    // Without a fetcher there is nothing to take, and an empty batch causes no redraw.
    if (!FTileFetcher) return;
    std::vector<tiles::TileArrival> arrivals = FTileFetcher->TakeArrivals();
    if (arrivals.empty()) return;
    for (tiles::TileArrival& a : arrivals)
        FTileCache.Insert(tiles::TileKey(a.tile.zoom, a.tile.column, a.tile.row), std::move(a.image));
    BackgroundChanged();
}

void TPlovanCanvas::SetMapVisible(bool visible) {
    // An unchanged value returns early and does not force a redraw.
    if (visible == GetMapVisible()) return;
    FMapVisible = visible ? 1 : 0;
    BackgroundChanged();
}

// Only later disk lookups use the new folder; tiles already in memory and requests already queued
// are left as they are.
void TPlovanCanvas::SetMapCacheDir(const QString& folder) { FMapCacheDir = folder; }

void TPlovanCanvas::ClearTileCache() {
    // Only the memory cache is emptied; files on disk remain and are read again by the next
    // GetTile.
    if (FTileFetcher) FTileFetcher->CancelAll();
    FTileCache.Clear();
    BackgroundChanged();
}

void TPlovanCanvas::BackgroundChanged() {
    FNeedsRedraw = true;
    ++FRedrawCount;
    Invalidate();
}
