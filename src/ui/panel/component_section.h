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

}  // namespace hub
