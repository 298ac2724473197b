// The selected-game panel: what every game shares (title, credit line, path, status area,
// guide box, banner and the action section with open folder, full uninstall and cancel),
// built once below the card grid and afterwards only reconfigured, shown and hidden. Each
// lane builds its own sections into it through the small API below (a section at a named
// place, rows, labels bound to its own text variables, flow buttons from its spec lists)
// and shows them while its game is selected. The window owns the panel
// (`WindowHost::panel`); the selection and refresh logic that drives it is in
// app/hub_app_panel.cpp. Flow buttons are found by guided button key.
#pragma once
#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/observable.h"
#include "ui/pack.h"
#include "ui/panel/flow_visibility.h"
#include "ui/panel/button_view.h"
#include "ui/panel/flow_buttons.h"
#include "ui/panel/status_items.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace hub {

class WindowHost;
class GuidedMode;
class HighlightFrame;
class ShadowStepBadge;
class GuidedButton;

// Where a lane's section stands in the panel.
enum class PanelPlace {
    BelowGuide,    // between the guide box and the action section
    AfterActions,  // below the action section, in building order
};

// The two rows of the shared action section a lane may add buttons to (before the shared ones).
enum class PanelRow {
    WebActions,
    Actions,
};

// Where the status banner may stand before a section: it goes before the first one shown,
// looked for in this order: the guide box, the `BeforeActions` sections, the sections below
// the guide, the action section, then the `AfterActions` sections in building order.
enum class BannerRank {
    None,
    BeforeActions,
    AfterActions,
};

struct SectionOptions {
    PackOptions pack;
    BannerRank banner = BannerRank::AfterActions;
    bool shown_at_build = true;
};

struct LabelStyle {
    double points = 12;
    bool bold = false;
    std::string color = "#ffffff";  // a colour, or a site colour's name ("muted", "soft", "warn")
    int wrap = 0;                   // wrap width; 0: one line
};

class SelectedGamePanel : public QObject {
public:
    SelectedGamePanel(QObject* parent, WindowHost& app);
    ~SelectedGamePanel() override;

    // Builds the shared part of the panel into `parent` (the page column) and answers its
    // container; the lanes then add their sections, and `finish_build` closes the build.
    QFrame* build(QWidget* parent);
    void finish_build();
    bool built() const;

    // ---------------------------------------------------------------- the lanes' building API
    // A new section (a column frame) at `place`, packed unless hidden at build.
    QFrame* add_section(PanelPlace place, const SectionOptions& options = {});
    // A column frame inside `container`, not packed (the lane packs and forgets it).
    QFrame* add_subframe(QWidget* container);
    // A row of buttons packed into `container`; buttons stand from the left.
    QFrame* add_row(QWidget* container, const PackOptions& options = {});
    // A label bound to `var` (it shows the variable's text), or a fixed text.
    QLabel* add_label(QWidget* container, StringVar& var, const LabelStyle& style, const PackOptions& options = {});
    QLabel* add_label(QWidget* container, const QString& text, const LabelStyle& style,
                      const PackOptions& options = {});
    // The thin line that opens a section.
    QFrame* add_divider(QWidget* container, const PackOptions& options = {});
    // Flow buttons made from `specs` into `row` (a row of add_row or a shared row), in order.
    void add_flow_buttons(QFrame* row, std::span<const FlowButtonSpec> specs);
    QFrame* shared_row(PanelRow row) const;
    // `caption` (a label of `row`) stands only while a flow button of the row shows.
    void set_row_caption(QFrame* row, QWidget* caption);
    // Every row caption shown or hidden for the buttons `visibility` shows.
    void show_row_captions(const FlowVisibility& visibility);
    // Every lane section but the given ones taken out of the panel.
    void hide_lane_sections_except(std::initializer_list<const QWidget*> keep);
    // Shows a sub-frame of a section at the section's end, or takes it out.
    void set_subframe_visible(QWidget* section, QWidget* subframe, bool visible, const PackOptions& options);

    // Every flow button built, in building order.
    const std::vector<FlowButtonSpec>& flow_buttons() const { return flow_buttons_; }
    const FlowButtonSpec* find_flow_button(std::string_view key) const;
    // The gap a flow button got left of it in its row (-1 for an unknown key).
    int flow_button_left_gap(std::string_view key) const;
    // The guide box's placement, which lane sections it stands before.
    GuidedMode& guide() const;

    // The flow button of a guided button key (nullptr for an unknown key or before the build).
    GuidedButton* button(const std::string& key) const;
    // Text, style and enabled state; an absent text or style is left as it is.
    void apply_button_view(const std::string& key, const ButtonView& view);

    // Shows a section of details_inner in its building place, or takes it out.
    void set_section_visible(QWidget* section, bool visible);
    bool is_section_shown(const QWidget* section) const;
    // A section placed below the guide box directly below it (else at the end).
    void pack_below_guide(QWidget* section);
    void set_details_border(const std::string& color);
    // The catalog view switch: the second view's details take the place of details_inner, or
    // give it back.
    void show_quillfen_details(bool show);

    // Status banner, credit line, status area and activity log.
    // True when the banner was not shown before: it appears.
    bool pack_prominent_status_frame();
    void hide_prominent_status_frame();
    void update_selected_credit_line(const std::optional<std::string>& game_key);
    void set_selected_status_message(const std::string& message);
    void set_selected_status_items(const StatusItems& items);
    // Texts of the status area as shown (for tests and the status signature).
    std::vector<std::string> status_texts() const;

    // The two rows of the standard action section laid out for the state.
    void apply_action_rows_layout(const ActionRowsLayout& rows);

    // The line below the action rows that shows while the selected game has held copies (their
    // count and size, and a button to see, open and delete them): listed on a worker for
    // `game_key` when it is the selected game, else taken away. Called when the selection
    // changes and when an operation on the game ends, never by the status poll.
    void refresh_held_copies(const std::string& game_key);
    bool held_copies_shown() const;

    Packer* details_flow() const { return details_flow_.get(); }
    // The packer of a container frame (the action section and its rows), or nullptr.
    Packer* flow_of_section(QWidget* container) const { return flow_of(container); }

    // ---------------------------------------------------------------- widgets
    QPointer<QFrame> selected_game_panel_container;
    QPointer<HighlightFrame> details_inner;
    QPointer<QLabel> selected_title_label;
    QPointer<QFrame> selected_credit_frame;
    QPointer<QLabel> selected_path_label;
    QPointer<QFrame> selected_status_frame;
    QPointer<HighlightFrame> guide_frame;
    QPointer<ShadowStepBadge> guide_step_label;
    QPointer<HighlightFrame> prominent_status_frame;
    PackOptions prominent_status_pack_options{.pad_after = 14};
    QPointer<QFrame> action_section;
    QPointer<QFrame> web_action_row;
    QPointer<QFrame> action_row;
    QPointer<QFrame> held_copies_row;
    QPointer<QLabel> held_copies_label;
    QPointer<QPushButton> held_copies_button;
    QPointer<QFrame> quillfen_details_inner;
    QPointer<QFrame> quillfen_details_body;

    // ---------------------------------------------------------------- text variables made here
    StringVar quillfen_details_title_var{"Select an official QUILLFEN Studios game"};

private:
    QFrame* frame(QWidget* parent, const std::string& color, bool vertical = true);
    Packer* flow_of(QWidget* container) const;
    QLabel* label(QWidget* parent, StringVar* var, const QString& text, double points, bool bold,
                  const std::string& color, int wrap);
    QFrame* divider(QWidget* parent);
    QFrame* row(QWidget* parent);

    WindowHost& app_;
    std::unique_ptr<Packer> container_flow_;
    std::unique_ptr<Packer> details_flow_;
    std::map<const QWidget*, std::unique_ptr<Packer>> flows_;  // the packer of each container
    std::vector<QWidget*> details_order_;                      // sections of details_inner, building order
    std::map<const QWidget*, PackOptions> section_options_;
    std::map<const QWidget*, BannerRank> banner_ranks_;
    std::vector<QWidget*> lane_sections_;  // every section a lane added, building order
    std::vector<QWidget*> below_guide_;    // the ones placed below the guide box
    std::vector<FlowButtonSpec> flow_buttons_;
    std::map<std::string, int> button_gaps_;
    std::map<const QWidget*, int> buttons_in_row_;
    std::map<std::string, const QWidget*> button_rows_;  // the row of each flow button
    std::vector<std::pair<const QWidget*, QPointer<QWidget>>> row_captions_;
    QPointer<QFrame> status_grid_;
    void show_held_copies_row(bool shown);
    unsigned held_listing_turn_ = 0;  // only the latest listing draws the line
    std::string held_row_game_;       // whose copies the line counts
};

}  // namespace hub
