// Pack order over a QBoxLayout. Widgets are kept in one packing list, as the
// window code relies on:
// - packing a widget again moves it to the end of the list (and shows it),
// - forgetting it hides it and drops it from the list,
// - a widget can be packed before or after another, or before the first of a
//   set of widgets that is currently packed.
// Along a row, widgets packed at the start side (left, top) stand in list order
// from the start edge; widgets packed at the end side (right, bottom) stand in
// list order from the end edge inward, so the first packed is outermost.
#pragma once
#include <QPointer>
#include <initializer_list>
#include <vector>

class QBoxLayout;
class QWidget;

namespace hub {

enum class PackSide { Start, End };

struct PackOptions {
    PackSide side = PackSide::Start;
    int pad_before = 0;  // pixels on the start side of the widget (left or top)
    int pad_after = 0;   // pixels on the end side (right or bottom)
    bool expand = false;  // takes a share of the spare length
    Qt::Alignment align{};  // placement across the row; empty: fill it
};

class Packer {
public:
    // The layout is owned by its widget; the packer only arranges it. Its
    // spacing is set to 0 so that gaps come only from the paddings.
    explicit Packer(QBoxLayout* layout);

    // Packs at the end of the list, moving an already packed widget there.
    void pack(QWidget* widget, const PackOptions& options = {});
    // Packs just before / after `anchor`; an anchor that is not packed packs at the end.
    void pack_before(QWidget* widget, QWidget* anchor, const PackOptions& options = {});
    void pack_after(QWidget* widget, QWidget* anchor, const PackOptions& options = {});
    // Packs before the first of `candidates` that is packed now, else at the end.
    void pack_before_first_packed(QWidget* widget, std::initializer_list<QWidget*> candidates,
                                  const PackOptions& options = {});
    void pack_before_first_packed(QWidget* widget, const std::vector<QWidget*>& candidates,
                                  const PackOptions& options = {});
    // Hides the widget and drops it from the list; a widget not packed is left alone.
    void forget(QWidget* widget);

    bool is_packed(const QWidget* widget) const;
    // The packing list, first packed first.
    std::vector<QWidget*> packed() const;
    // Widgets as they stand along the row, from the start edge.
    std::vector<QWidget*> visual_order() const;
    QBoxLayout* layout() const { return layout_; }

private:
    struct Entry {
        QPointer<QWidget> widget;
        PackOptions options;
    };
    void insert(QWidget* widget, const PackOptions& options, int index);
    int index_of(const QWidget* widget) const;
    void drop_dead();
    void rebuild();

    QBoxLayout* layout_;
    std::vector<Entry> entries_;
};

}  // namespace hub
