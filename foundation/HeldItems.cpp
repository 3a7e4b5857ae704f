/*
 * Keeps a deque of held items in order, with running totals: bytes (each text plus two for a line
 * end), notes, items written and items lost in the present outage. Wrote, DropNewest and
 * WrittenQuietly keep these totals in step with the deque, and Failed and Written open and close
 * the outage, each returning its report only once.
 */
#include "foundation/HeldItems.h"

#include <algorithm>
#include <iterator>

void HeldItems::Hold(std::string path, std::string text, bool note) {
    bytes_ += text.size() + 2;
    notes_ += note;
    items_.push_back({std::move(path), std::move(text), note});
}

void HeldItems::Wrote(const std::string& path) {
    // remove_if keeps the other items in their order; a note leaves without counting as written.
    const auto gone = std::remove_if(items_.begin(), items_.end(), [&](const Item& item) {
        if (item.path != path) return false;
        bytes_ -= item.text.size() + 2;
        if (item.note)
            --notes_;
        else
            ++written_;
        return true;
    });
    items_.erase(gone, items_.end());
}

void HeldItems::DropNewest() {
    if (items_.empty()) return;
    bytes_ -= items_.back().text.size() + 2;
    notes_ -= items_.back().note;
    items_.pop_back();
}

void HeldItems::DropNewest(const std::string& path) {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (it->note || it->path != path) continue;
        bytes_ -= it->text.size() + 2;
        // std::next(it).base() is the forward iterator to the same item; notes_ needs no change
        // because notes are skipped.
        items_.erase(std::next(it).base());
        return;
    }
}

bool HeldItems::Failed() {
    // Every item before the newest was within the cap when its own write failed.
    if (bytes_ > cap_ && !items_.empty()) {
        DropNewest();
        ++lost_;
    }
    if (outage_) return false;
    outage_ = true;
    return true;
}

void HeldItems::WrittenQuietly() {
    items_.clear();
    bytes_ = 0;
    notes_ = 0;
}

std::optional<HeldItems::Recovery> HeldItems::Written() {
    // Taken before written_ is reset, which happens even without an outage, so the count starts
    // fresh with the next one.
    const Recovery recovery{written_, lost_};
    WrittenQuietly();
    written_ = 0;
    if (!outage_) return std::nullopt;
    outage_ = false;
    lost_ = 0;
    return recovery;
}
