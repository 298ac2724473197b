#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "ui/pack.h"

namespace hub {
namespace {

// A row of fixed-size children in a 600 x 40 frame.
class PackTest : public ::testing::Test {
protected:
    void SetUp() override {
        row = std::make_unique<QWidget>();
        row->resize(600, 40);
        packer = std::make_unique<Packer>(new QHBoxLayout(row.get()));
        packer->layout()->setContentsMargins(0, 0, 0, 0);
        for (QWidget** w : {&a, &b, &c, &d}) {
            *w = new QWidget(row.get());
            (*w)->setFixedSize(50, 20);
        }
    }
    // Applies the layout and answers each child's left edge.
    int x_of(QWidget* w) {
        row->show();
        packer->layout()->activate();
        return w->geometry().x();
    }
    using List = std::vector<QWidget*>;

    std::unique_ptr<QWidget> row;
    std::unique_ptr<Packer> packer;
    QWidget *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
};

TEST_F(PackTest, PackingAgainMovesToTheEndAndForgetDrops) {
    packer->pack(a);
    packer->pack(b);
    packer->pack(c);
    EXPECT_EQ(packer->packed(), (List{a, b, c}));
    packer->pack(a);
    EXPECT_EQ(packer->packed(), (List{b, c, a}));
    EXPECT_LT(x_of(b), x_of(c));
    EXPECT_LT(x_of(c), x_of(a));

    packer->forget(c);
    EXPECT_EQ(packer->packed(), (List{b, a}));
    EXPECT_FALSE(c->isVisible());
    EXPECT_FALSE(packer->is_packed(c));
    packer->forget(c);  // not packed: nothing happens
    packer->pack(c);
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(packer->packed(), (List{b, a, c}));
}

TEST_F(PackTest, PackBeforeAndAfterAnchors) {
    packer->pack(a);
    packer->pack(b);
    packer->pack_before(c, a);
    EXPECT_EQ(packer->packed(), (List{c, a, b}));
    packer->pack_after(c, b);
    EXPECT_EQ(packer->packed(), (List{a, b, c}));
    packer->pack_before(b, a);  // moving the widget itself
    EXPECT_EQ(packer->packed(), (List{b, a, c}));
    packer->pack_before(d, d);  // a widget is never its own anchor: end of the list
    packer->pack_after(a, nullptr);
    EXPECT_EQ(packer->packed(), (List{b, c, d, a}));
}

TEST_F(PackTest, PackBeforeTheFirstShownOfASet) {
    packer->pack(a);
    packer->pack(b);
    packer->pack(c);
    packer->forget(b);
    // b is not shown, so d goes before c.
    packer->pack_before_first_packed(d, {b, c, a});
    EXPECT_EQ(packer->packed(), (List{a, d, c}));
    // None of the set shown: at the end.
    packer->forget(a);
    packer->forget(c);
    packer->pack_before_first_packed(b, {a, c});
    EXPECT_EQ(packer->packed(), (List{d, b}));
}

TEST_F(PackTest, EndSidePacksFromTheEdgeInward) {
    const PackOptions right{PackSide::End, 0, 10};  // gap on its right
    // As the top row: support first (rightmost), then shortcut, then update.
    packer->pack(a);  // the mode switches on the left
    packer->pack(b, {PackSide::End});
    packer->pack(c, right);
    packer->pack(d, right);
    EXPECT_EQ(packer->visual_order(), (List{a, d, c, b}));
    EXPECT_EQ(x_of(b), 550);
    EXPECT_EQ(x_of(c), 490);  // 50 wide plus 10 of gap on its right
    EXPECT_EQ(x_of(d), 430);
    EXPECT_EQ(x_of(a), 0);

    // Hidden and shown again, the shortcut goes after the shown ones: left of the update button.
    packer->forget(c);
    packer->pack(c, right);
    EXPECT_EQ(packer->visual_order(), (List{a, c, d, b}));
    EXPECT_EQ(x_of(d), 490);
    EXPECT_EQ(x_of(c), 430);
}

TEST_F(PackTest, ExpandingWidgetTakesTheSpareLength) {
    a->setMinimumWidth(0);
    a->setMaximumWidth(QWIDGETSIZE_MAX);
    packer->pack(a, {PackSide::Start, 0, 0, true});
    packer->pack(b, {PackSide::End});
    EXPECT_EQ(x_of(b), 550);
    EXPECT_EQ(a->width(), 550);
}

TEST_F(PackTest, VerticalPageStacksWithGapsBelow) {
    QWidget page;
    page.resize(100, 300);
    Packer col(new QVBoxLayout(&page));
    col.layout()->setContentsMargins(0, 0, 0, 0);
    auto* top = new QWidget(&page);
    auto* mid = new QWidget(&page);
    top->setFixedHeight(30);
    mid->setFixedHeight(30);
    col.pack(top, {PackSide::Start, 0, 10});
    col.pack(mid);
    page.show();
    col.layout()->activate();
    EXPECT_EQ(top->y(), 0);
    EXPECT_EQ(mid->y(), 40);
    delete top;  // a destroyed widget leaves the list
    EXPECT_EQ(col.packed(), (std::vector<QWidget*>{mid}));
}

}  // namespace
}  // namespace hub
