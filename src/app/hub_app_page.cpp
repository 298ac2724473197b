// A stand-in page until the full page layout (header, status cards, top row, panel and
// activity log) is built: the scrolling page with the catalog frame in it.
#include <QPlainTextEdit>

#include "ui/panel/selected_game_panel.h"
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/hub_app.h"
#include "ui/colors.h"

namespace hub {

void HubApp::build_ui() {
    main_canvas = new QScrollArea(this);
    main_canvas->setFrameShape(QFrame::NoFrame);
    main_canvas->setWidgetResizable(true);
    main_canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(main_canvas);
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, to_qcolor(SITE_COLORS().at("bg")));
    page->setPalette(pal);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(0);
    column->addWidget(build_detected_game_cards(page));
    column->addSpacing(10);
    column->addWidget(build_selected_game_panel(page));
    // Stand-in for the activity log widget.
    auto* activity = new QPlainTextEdit(page);
    activity->setReadOnly(true);
    activity->setFixedHeight(120);
    panel->activity_log_text = activity;
    column->addWidget(activity);
    column->addStretch(1);
    main_canvas->setWidget(page);
    setCentralWidget(main_canvas);
}

}  // namespace hub
