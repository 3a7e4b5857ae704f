// DXF files whose one entity record makes a great deal: a MINSERT grid of a
// block of one line, a block of a thousand references to a block of a
// thousand lines, a long polyline of bulged segments (as LWPOLYLINE and as
// POLYLINE with VERTEX records), a SPLINE of many control points and a
// MINSERT grid of a SPLINE.
#pragma once

#include <string>
#include <vector>

namespace phxtest {

// A whole DXF file of `blocks` (whole BLOCK ... ENDBLK records) and
// `entities`.
inline std::string DxfFile(const std::string& blocks, const std::string& entities) {
    return "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities +
           "0\nENDSEC\n0\nEOF\n";
}

inline std::string DxfBlock(const std::string& name, const std::string& entities) {
    return "0\nBLOCK\n2\n" + name + "\n10\n0\n20\n0\n" + entities + "0\nENDBLK\n";
}

inline const std::string kDxfLine = "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n";

// `side` x `side` cells of a block holding one line.
inline std::string DxfMinsertGrid(int side) {
    return DxfFile(DxfBlock("CELL", kDxfLine), "0\nINSERT\n2\nCELL\n10\n0\n20\n0\n70\n" +
                                                   std::to_string(side) + "\n71\n" +
                                                   std::to_string(side) + "\n44\n2\n45\n2\n");
}

// A zigzag SPLINE of `points` control points: some ten points a span.
inline std::string DxfZigzagSpline(int points) {
    std::string spline = "0\nSPLINE\n71\n3\n";
    for (int k = 0; k < points; ++k)
        spline += "10\n" + std::to_string(k) + "\n20\n" + std::to_string(k % 2 * 100) + "\n";
    return spline;
}

struct DxfRecordCase {
    const char* name;
    std::string file;
    long long shapes;  // made when the file is read whole
};

inline std::vector<DxfRecordCase> DxfRecordsThatMakeMuch() {
    std::string lines, inserts, lw = "0\nLWPOLYLINE\n70\n0\n", poly = "0\nPOLYLINE\n70\n0\n";
    for (int k = 0; k < 1000; ++k) {
        lines += kDxfLine;
        inserts += "0\nINSERT\n2\nLINES\n10\n" + std::to_string(k) + "\n20\n0\n";
    }
    // Half turns between vertices 1 km apart: 180 points each.
    for (int k = 0; k < 5000; ++k) {
        const std::string x = std::to_string(1000 * k);
        lw += "10\n" + x + "\n20\n0\n42\n1\n";
        poly += "0\nVERTEX\n10\n" + x + "\n20\n0\n42\n1\n";
    }
    poly += "0\nSEQEND\n";
    return {
        {"MINSERT grid", DxfMinsertGrid(1000), 1000000},
        {"nested blocks",
         DxfFile(DxfBlock("LINES", lines) + DxfBlock("INSERTS", inserts),
                 "0\nINSERT\n2\nINSERTS\n"),
         1000000},
        {"bulged LWPOLYLINE", DxfFile("", lw), 1},
        {"bulged POLYLINE", DxfFile("", poly), 1},
        {"SPLINE", DxfFile("", DxfZigzagSpline(20000)), 1},
        {"MINSERT of a SPLINE",
         DxfFile(DxfBlock("CURVE", DxfZigzagSpline(50)),
                 "0\nINSERT\n2\nCURVE\n70\n100\n71\n100\n44\n200\n45\n200\n"),
         10000},
    };
}

}  // namespace phxtest
