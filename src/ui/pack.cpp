/*
 * Arranges widgets along a box layout from an ordered list of entries, each holding a guarded
 * widget pointer and its options. The pack calls work out a list position and hand it to insert,
 * which replaces the widget's old entry, and forget takes an entry out. Both then call rebuild,
 * which empties the layout and fills it again from the list, so the list alone decides the order
 * and direct changes to the layout are lost at the next call.
 */
#include "ui/pack.h"

#include <QBoxLayout>
#include <QWidget>
#include <algorithm>

namespace hub {

Packer::Packer(QBoxLayout* layout) : layout_(layout) {
    // With no layout, insert returns before it adds an entry, so the list stays empty and rebuild
    // is not reached.
    if (layout_) layout_->setSpacing(0);
}

void Packer::pack(QWidget* widget, const PackOptions& options) { insert(widget, options, -1); }

// With the list A, B, C, packing C before A first leaves A, B, then finds A at 0 and gives C, A,
// B. A widget named as its own anchor goes to the end.
void Packer::pack_before(QWidget* widget, QWidget* anchor, const PackOptions& options) {
    if (!widget) return;
    if (anchor == widget) anchor = nullptr;
    // The anchor's index is taken after the widget has left its old place.
    const int old = index_of(widget);
    if (old >= 0) entries_.erase(entries_.begin() + old);
    insert(widget, options, anchor ? index_of(anchor) : -1);
}

void Packer::pack_after(QWidget* widget, QWidget* anchor, const PackOptions& options) {
    if (!widget) return;
    if (anchor == widget) anchor = nullptr;
    const int old = index_of(widget);
    if (old >= 0) entries_.erase(entries_.begin() + old);
    const int at = anchor ? index_of(anchor) : -1;
    // An anchor that is not packed keeps its -1, which means the end; adding 1 to it would give 0
    // and put the widget first. With A, B, C, packing A after B leaves B, C, finds B at 0 and
    // inserts at 1: B, A, C.
    insert(widget, options, at < 0 ? -1 : at + 1);
}

void Packer::pack_before_first_packed(QWidget* widget, std::initializer_list<QWidget*> candidates,
                                      const PackOptions& options) {
    pack_before_first_packed(widget, std::vector<QWidget*>(candidates), options);
}

void Packer::pack_before_first_packed(QWidget* widget, const std::vector<QWidget*>& candidates,
                                      const PackOptions& options) {
    QWidget* anchor = nullptr;
    for (QWidget* c : candidates) {
        // The widget itself is passed over because its entry is about to be removed and could not
        // serve as an anchor.
        if (c && c != widget && is_packed(c)) {
            anchor = c;
            break;
        }
    }
    pack_before(widget, anchor, options);
}

void Packer::forget(QWidget* widget) {
    const int i = index_of(widget);
    if (i < 0) return;
    entries_.erase(entries_.begin() + i);
    // The widget stays a child of its parent after it leaves the layout, so without hiding it
    // would remain drawn at its last place.
    widget->hide();
    rebuild();
}

bool Packer::is_packed(const QWidget* widget) const { return index_of(widget) >= 0; }

std::vector<QWidget*> Packer::packed() const {
    std::vector<QWidget*> out;
    for (const Entry& e : entries_)
        if (e.widget) out.push_back(e.widget);
    return out;
}

std::vector<QWidget*> Packer::visual_order() const {
    std::vector<QWidget*> start, end;
    for (const Entry& e : entries_) {
        if (!e.widget) continue;
        (e.options.side == PackSide::Start ? start : end).push_back(e.widget);
    }
    // The end side is listed from the edge inward, so it is reversed here. Start A, end X, start
    // B, end Y gives A, B, Y, X, the same order rebuild produces.
    start.insert(start.end(), end.rbegin(), end.rend());
    return start;
}

void Packer::insert(QWidget* widget, const PackOptions& options, int index) {
    if (!widget || !layout_) return;
    drop_dead();
    const int old = index_of(widget);
    // Keeps one entry per widget. The before and after calls have already removed theirs; for a
    // plain pack this is what moves the widget to the end.
    if (old >= 0) entries_.erase(entries_.begin() + old);
    Entry e{widget, options};
    if (index < 0 || index > int(entries_.size()))
        entries_.push_back(e);
    else
        entries_.insert(entries_.begin() + index, e);
    // The layout gives a parentless widget its parent, so this comes before show, which would
    // otherwise open the widget as a window of its own.
    rebuild();
    widget->show();
}

int Packer::index_of(const QWidget* widget) const {
    if (!widget) return -1;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].widget == widget) return int(i);
    return -1;
}

// A QPointer turns null when its widget is destroyed, so entries can die without a call to forget.
// They must be gone before rebuild hands widgets to the layout.
void Packer::drop_dead() {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.widget; }),
                   entries_.end());
}

void Packer::rebuild() {
    drop_dead();
    // Take everything out (widgets stay alive; spacers and stretches are ours).
    while (QLayoutItem* item = layout_->takeAt(0)) delete item;

    const auto add = [this](const Entry& e) {
        if (e.options.pad_before > 0) layout_->addSpacing(e.options.pad_before);
        layout_->addWidget(e.widget, e.options.expand ? 1 : 0, e.options.align);
        if (e.options.pad_after > 0) layout_->addSpacing(e.options.pad_after);
    };
    // The filler stretch has factor 1, the same as an expanding widget. Added beside one, it would
    // take a share of the spare length from it.
    bool any_expands = false;
    for (const Entry& e : entries_) any_expands = any_expands || e.options.expand;

    for (const Entry& e : entries_)
        if (e.options.side == PackSide::Start) add(e);
    // Spare length lies between the two sides unless a widget takes it.
    if (!any_expands) layout_->addStretch(1);
    // Walking backward adds the innermost end widget first and leaves the first packed one at the
    // outer edge.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (it->options.side == PackSide::End) add(*it);
    layout_->invalidate();
}

}  // namespace hub
