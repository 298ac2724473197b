// The shared Unreal-engine setup frame that every Unreal-engine lane controller draws: a
// title, the next-step label, the primary row of step buttons, the injection-delay row and
// the add-on boxes below them, one per lane that has one, shown at the frame's end while
// its lane wants. The frame is built once into the panel, by the controller that owns the
// Unreal-engine rows; every controller of the frame holds the same object. Beside it, the
// helpers the controllers share while they redraw: the selected look of a choice button
// (the delay buttons) and the prompt for a download the search did not find.
#pragma once
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/validation_result.h"
#include "ui/observable.h"
#include "ui/panel/flow_buttons.h"

class QFrame;
class QLabel;
class QWidget;

namespace hub {

class LaneHost;
class SelectedGamePanel;
class GuidedButton;

// A line of text of an add-on box.
struct UevrAddonLine {
    QString text;              // its first text
    const char* color = "soft";  // a colour or a site colour's name
    double points = 9;
    int pad_before = 6;
};

// What an add-on box shows: a divider, its title, its lines and one row of flow buttons.
struct UevrAddonBoxSpec {
    QString title;
    std::vector<UevrAddonLine> lines;
    std::span<const FlowButtonSpec> buttons;
};

// An add-on box as built: its frame, its row and the variables its texts are bound to.
struct UevrAddonBox {
    QPointer<QFrame> frame;
    QPointer<QFrame> row;
    StringVar title;
    std::vector<std::unique_ptr<StringVar>> lines;
    StringVar& line(std::size_t i) { return *lines.at(i); }
};

class UevrSetupFrame {
public:
    // Builds the frame's own part into the panel, after the action section; once.
    void build(SelectedGamePanel& panel);
    bool built() const { return section != nullptr; }
    // An add-on box at the frame's end, under `key` (the lane's key), out of the frame until shown.
    UevrAddonBox& add_box(SelectedGamePanel& panel, const std::string& key, const UevrAddonBoxSpec& spec);
    // The box built under `key`, or nullptr.
    UevrAddonBox* box(std::string_view key) const;

    // Shows the next-step label directly above the primary row (which then stands 12 pixels
    // below it), or takes it out (the row 8 pixels below the title). Never raises.
    void set_next_step_visible(SelectedGamePanel& panel, bool visible);
    // Shows the box of `key` at the end of the frame (16 pixels above), or takes it out.
    void set_box_visible(SelectedGamePanel& panel, std::string_view key, bool visible);

    QPointer<QFrame> section;
    QPointer<QLabel> next_step_label;
    QPointer<QFrame> primary_row;
    QPointer<QFrame> delay_row;
    QPointer<QLabel> delay_label;  // "Injection Delay:", shown only beside a delay button
    StringVar title{"Silent Hill 2 UEVR Setup"};
    StringVar next_step;

private:
    std::map<std::string, std::unique_ptr<UevrAddonBox>, std::less<>> boxes_;
};
// The look of a choice button: its text, the Ghost style, and the ring of the holder
// registered under `key` in the success colour (2 scaled pixels, at least 2) while selected,
// the holder's own background (1 pixel) otherwise. A key without a registered holder changes
// only text and style. Never raises.
void set_choice_button_selected(LaneHost& host, const std::string& key, GuidedButton* button, bool selected,
                                const std::string& selected_text, const std::string& normal_text);

// The status line and log line after the injector's page step: the build has no address
// for the page (the unset line, for `who`), the page could not be opened (`failure`), or it
// opened (`opened_log`).
void report_chihuahua_page_step(LaneHost& host, const std::string& game_key, std::string_view who,
                                bool page_missing, const std::string& failure, const std::string& opened_log);

// The root an optional build of the frame works in: the selected root for the selected
// game, else the detected one.
std::optional<std::string> optional_build_root(LaneHost& host, const std::string& game_key);
// A failure text's prefix as a worker's failure context: the host writes "<context>: <error>",
// so a trailing ": " goes.
std::string failure_context(std::string prefix);

// The file-type filters of the manual file prompt, in the dialog's own notation.
extern const char* const MANUAL_FILE_FILTERS;
// The same for a prompt that takes only a ZIP archive.
inline constexpr const char* ZIP_FILE_FILTERS = "ZIP files (*.zip);;All files (*.*)";


// The prompt of a detect step: the chosen file's normalised path when `validator` accepts it.
// A refused file gets the error "That is not the correct <expected_description>." with the
// validator's reason and answers nothing; so does a cancelled dialog.
std::optional<std::string> prompt_for_sh2_manual_file(LaneHost& host, const std::string& title,
                                                      const std::function<ValidationResult(const std::string&)>& validator,
                                                      const std::string& expected_description);

}  // namespace hub
