// The section of a downloaded component: a title over the next step, rows of flow buttons
// (open its page, detect the download, pick it, install, restore) and the status texts
// below them. A lane describes it and keeps its own text variables.
#pragma once
#include <QString>
#include <span>
#include <vector>

#include "ui/observable.h"
#include "ui/panel/selected_game_panel.h"

class QFrame;
class QLabel;

namespace hub {

struct ComponentSectionSpec {
    QString title;                   // a fixed title, or
    StringVar* title_var = nullptr;  // the one the lane rewrites
    StringVar* next_step = nullptr;  // the warning-coloured line below the title
    int divider_pad_after = 0;
    int text_wrap = 0;  // wrap width of the next step and the status texts; 0: one line
    std::vector<std::span<const FlowButtonSpec>> rows;
    std::vector<StringVar*> statuses;  // small texts below the rows (the chosen file, its state)
};

struct ComponentSection {
    QFrame* frame = nullptr;
    QLabel* next_step = nullptr;
    std::vector<QFrame*> rows;
    std::vector<QLabel*> statuses;
};

ComponentSection add_component_section(SelectedGamePanel& panel, PanelPlace place, const SectionOptions& options,
                                       const ComponentSectionSpec& spec);

// The same component as a box inside another section (an add-on of a setup frame): a
// divider, a smaller title, its texts and below them one row of flow buttons. The box is
// laid out once and then taken out of the section until its lane shows it (with `place`).
struct ComponentBoxLine {
    StringVar* text = nullptr;
    LabelStyle style;
    int pad_before = 6;
};

struct ComponentBoxSpec {
    StringVar* title = nullptr;
    std::vector<ComponentBoxLine> lines;
    std::span<const FlowButtonSpec> buttons;
};

struct ComponentBox {
    QFrame* frame = nullptr;
    QFrame* row = nullptr;
};

ComponentBox add_component_box(SelectedGamePanel& panel, QFrame* section, const PackOptions& place,
                               const ComponentBoxSpec& spec);

}  // namespace hub
