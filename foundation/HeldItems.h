// What a writer could not put in its files yet (sounding rows, event log
// entries, geodesy blocks): each item with the file it belongs to, kept in
// order up to a byte cap, those beyond it counted as lost, and the outage
// they belong to, so that its beginning and its end are each reported once.
// Plain bookkeeping: it writes nothing.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

class HeldItems {
  public:
    struct Item {
        std::string path;  // the file it goes to, fixed when it was made
        std::string text;
        bool note = false;  // the writer's own word on its outage, not an item of its callers
    };

    explicit HeldItems(size_t capBytes) : cap_(capBytes) {}

    // Keeps the item after the others for the next write. Only a write that
    // fails holds it to the cap (see Failed), so the item that comes as
    // writing works again is written even when the hold is full.
    void Hold(std::string path, std::string text, bool note = false);
    const std::deque<Item>& Items() const { return items_; }
    bool Empty() const { return items_.empty(); }
    // The callers' items held (notes not counted).
    size_t Count() const { return items_.size() - notes_; }
    size_t Lost() const { return lost_; }

    // The items of `path` went to their file: they leave the hold, and count
    // among those the end of the outage reports.
    void Wrote(const std::string& path);
    // The newest item (of `path`, notes passed over) was not written and
    // is not to be held: it goes uncounted.
    void DropNewest();
    void DropNewest(const std::string& path);

    // A write of the held items failed: the newest item that passes the cap
    // (each item's bytes plus two for a line end) is counted as lost rather
    // than held. True when this begins an outage, which the caller reports.
    bool Failed();

    struct Recovery {
        size_t written = 0;  // items that went out since the outage began
        size_t lost = 0;     // items lost during the outage
    };
    // Nothing is held any more: returns the outage that ended with it, for
    // its one report; nothing when there was none.
    std::optional<Recovery> Written();
    // Every held item goes (written or given up), but the outage stays
    // open: its end is reported by the next write that works.
    void WrittenQuietly();

  private:
    size_t cap_;
    std::deque<Item> items_;
    size_t bytes_ = 0;
    size_t notes_ = 0;    // notes among the items
    size_t lost_ = 0;     // lost in the present outage
    size_t written_ = 0;  // written since the present outage began
    bool outage_ = false;
};
