#include "ui/panel/component_section.h"

#include <QFrame>
#include <QLabel>

#include "ui/guided_mode.h"

namespace hub {

ComponentSection add_component_section(SelectedGamePanel& panel, PanelPlace place, const SectionOptions& options,
                                       const ComponentSectionSpec& spec) {
    ComponentSection out;
    out.frame = panel.add_section(place, options);
    panel.add_divider(out.frame, {.pad_after = spec.divider_pad_after});
    const LabelStyle title{.points = 16, .bold = true};
    if (spec.title_var)
        panel.add_label(out.frame, *spec.title_var, title);
    else
        panel.add_label(out.frame, spec.title, title);
    if (spec.next_step)
        out.next_step = panel.add_label(out.frame, *spec.next_step,
                                        {.points = 12, .color = "warn", .wrap = spec.text_wrap}, {.pad_before = 4});
    for (std::span<const FlowButtonSpec> buttons : spec.rows) {
        QFrame* row = panel.add_row(out.frame, {.pad_before = 12});
        panel.add_flow_buttons(row, buttons);
        out.rows.push_back(row);
    }
    for (StringVar* status : spec.statuses)
        out.statuses.push_back(panel.add_label(out.frame, *status, {.points = 9, .color = "soft", .wrap = spec.text_wrap},
                                               {.pad_before = out.statuses.empty() ? 8 : 2}));
    return out;
}

}  // namespace hub
