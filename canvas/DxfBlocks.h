// The block table of the DXF import: each block a name, a base point and the
// number of entities that make it (an INSERT draws them from the file as it
// is read), and the layer the last import made. The canvas model carries
// the table as its own fields. Each import replaces the table with its own
// file's blocks, so a block of an earlier file never stands in for a later
// file's block of the same name.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct TDxfBlock {
    QString Name;
    double BaseX = 0, BaseY = 0;
    std::size_t Entities = 0;
};

struct TDxfBlockTable {
    // The first block named exactly `name` of the last import; null when none.
    const TDxfBlock* FindBlock(const QString& name) const {
        for (const auto& block : FBlocks)
            if (block->Name == name) return block.get();
        return nullptr;
    }
    // Id of the last import's layer; -1 before any import.
    int GetImportLayer() const { return FImportLayer; }

    std::vector<std::unique_ptr<TDxfBlock>> FBlocks;  // in the order their definitions ended
    std::int32_t FImportLayer = -1;                   // layer made by the last import
};
