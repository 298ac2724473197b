/*
 * Builds a component's part of the panel from a description: a full section of its own, or a box
 * within an existing section. Both functions create the parts through the panel in a fixed order,
 * from divider and title to texts and buttons, and return pointers to the widgets a lane needs
 * later.
 */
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
    // The variable wins when both titles are given.
    if (spec.title_var)
        panel.add_label(out.frame, *spec.title_var, title);
    else
        panel.add_label(out.frame, spec.title, title);
    // Without a next step the returned label pointer stays null, so a caller has to check it.
    if (spec.next_step)
        out.next_step = panel.add_label(out.frame, *spec.next_step,
                                        {.points = 12, .color = "warn", .wrap = spec.text_wrap}, {.pad_before = 4});
    for (std::span<const FlowButtonSpec> buttons : spec.rows) {
        QFrame* row = panel.add_row(out.frame, {.pad_before = 12});
        panel.add_flow_buttons(row, buttons);
        out.rows.push_back(row);
    }
    // The first status gets a gap of 8 and later ones 2, since the list is still empty when the
    // first label's options are made. Unlike the lines of a box, these pointers must not be null.
    for (StringVar* status : spec.statuses)
        out.statuses.push_back(panel.add_label(out.frame, *status, {.points = 9, .color = "soft", .wrap = spec.text_wrap},
                                               {.pad_before = out.statuses.empty() ? 8 : 2}));
    return out;
}

ComponentBox add_component_box(SelectedGamePanel& panel, QFrame* section, const PackOptions& place,
                               const ComponentBoxSpec& spec) {
    ComponentBox out;
    out.frame = panel.add_subframe(section);
    panel.add_divider(out.frame, {.pad_after = 12});
    if (spec.title) panel.add_label(out.frame, *spec.title, {.points = 14, .bold = true});
    for (const ComponentBoxLine& line : spec.lines)
        if (line.text) panel.add_label(out.frame, *line.text, line.style, {.pad_before = line.pad_before});
    out.row = panel.add_row(out.frame, {.pad_before = 10});
    panel.add_flow_buttons(out.row, spec.buttons);
    // The box is shown once with its place before it is hidden, so the order of these two calls
    // matters.
    panel.set_subframe_visible(section, out.frame, true, place);
    panel.set_subframe_visible(section, out.frame, false, place);
    return out;
}

}  // namespace hub
