/*
 * Shows the copies held for one game in a popup and deletes all or some of them after a second
 * question. A request first reads the listing in the background, then show_listing runs the list
 * popup in a loop until something other than Open Folder is chosen. A delete reads the chosen
 * copies again, asks, runs as a game operation, and then logs, refreshes the panel and reports.
 * Chosen copies are passed along as positions in the listing that was shown, so that listing must
 * stay unchanged between the popup and the delete. The wording is built by separate functions that
 * touch no widgets.
 */
#include "ui/held_copies_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/registry.h"
#include "platform/platform.h"
#include "ui/colors.h"
#include "ui/fonts.h"
#include "ui/lane/lane_host.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/popups.h"
#include "ui/scale.h"
#include "ui/styles.h"

namespace hub {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Zero takes the plural too: 0 gives "0 copies", 1 gives "1 copy", 3 gives "3 copies".
std::string copies_word(std::size_t n) { return n == 1 ? "1 copy" : std::to_string(n) + " copies"; }

// Falls back to the key itself when the profile is empty, so the texts have something to call the
// game.
std::string game_name_of(const std::string& game_key) {
    const GameProfile& profile = get_game_profile(game_key);
    return profile.empty() ? game_key : profile.name;
}

// Each problem starts with a blank line, so the result can be appended straight to a sentence;
// with no problems it is empty and changes nothing.
std::string problems_note(const HeldListing& listing) {
    std::string out;
    for (const std::string& p : listing.problems) out += "\n\n" + p;
    return out;
}

// Catches everything because it runs between the delete and its result message: an exception let
// out here would keep the user from seeing what was deleted and what was kept.
void after_change(LaneHost& host, const std::string& game_key) {
    try {
        host.selected_panel().refresh_held_copies(game_key);
    } catch (...) {
        host.log("The held copies' line of the panel could not be drawn again.");
    }
}

// The copies at `chosen` (all of them, or the ticked ones) are read again on a worker, so the
// question says what goes back for the copies that remain; they go only after its yes.
void delete_chosen(LaneHost& host, const std::string& game_key, const HeldListing& listing,
                   const std::vector<std::size_t>& chosen) {
    // The subtraction is unsigned, so `chosen` must hold distinct positions within this listing.
    // With 5 copies listed and 2 chosen, 3 stay.
    const std::size_t staying = listing.copies.size() - chosen.size();
    // The job captures the listing and the positions by value, since the caller's objects may be
    // gone by the time it runs. `host` is captured by reference in the callbacks and has to
    // outlive them.
    host.run_in_background<HeldListing>(
        [listing, chosen] { return held_copies_to_delete(listing, chosen); },
        [&host, game_key, staying](HeldListing asked) {
            // When the second reading returns none of the chosen copies, the delete ends here
            // without a question or a message.
            if (asked.copies.empty()) return;
            if (!host.popups().confirm_delete_for_good(held_copies_delete_question(asked, staying),
                                                       "Delete Held Copies", "Delete Copies", "Keep Them", 680, 16))
                return;
            // The delete gets the entries of the second reading, the same ones the question
            // described, not those of the list popup.
            const std::vector<HeldListEntry> listed = asked.copies;
            host.run_game_operation<HeldDeleteResult>(
                game_key, [listed] { return delete_held_copies(listed); },
                [&host, game_key](HeldDeleteResult r) {
                    // Both outcomes are logged one by one before the panel is refreshed, so the
                    // log is complete whatever the refresh does.
                    for (const std::string& p : r.deleted) host.log("Deleted the held copy " + p + " on your word.");
                    for (const std::string& p : r.refused) host.log("Kept the held copy " + p);
                    after_change(host, game_key);
                    const std::string text = held_copies_delete_result(r);
                    if (r.refused.empty())
                        host.popups().show_info(text, "Held Copies Deleted");
                    else
                        host.popups().show_warning(text, "Held Copies");
                },
                "Deleting the held copies");
        },
        "Reading the held copies before the delete");
}

// A click on a copy's words ticks its box, as a click on the box does.
class TickOnClick : public QObject {
public:
    // The parent is the label being watched, so the filter is destroyed together with it.
    TickOnClick(QCheckBox* box, QObject* parent) : QObject(parent), box_(box) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // toggle() emits the box's toggled signal, so the text colour and the delete button's
        // state follow just as they do for a click on the box.
        if (event->type() == QEvent::MouseButtonRelease && box_ && box_->isEnabled()) box_->toggle();
        // Passing the event on leaves the label's own mouse handling in place.
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QCheckBox> box_;
};


// `chosen` is filled on any button press, Open Folder included, so it means something only
// together with `value`.
struct ListAnswer {
    PopupValue value;
    std::vector<std::size_t> chosen;  // ticked, in the listing's order
};

// The list: each copy on its own row, ticked to choose where there are two or more. `ticked`
// carries the ticks from one showing to the next (after Open Folder).
ListAnswer ask_on_list(PopupToolkit& popups, const std::string& name, const HeldListing& listing,
                       std::vector<bool>& ticked) {
    // A single copy gets no tick box and no Delete Selected Copies button; the button that deletes
    // everything covers it.
    const bool choosing = listing.copies.size() > 1;
    const HeldListText text = held_copies_list_text(name, listing, choosing);
    PopupShell shell = popups.create_popup_shell(APP_TITLE, popups.popup_border_color("info"), 680);
    // Becomes null if the dialog is destroyed while it is open, which the click handler and the
    // clean-up at the end both test for.
    QPointer<QDialog> popup = shell.popup;
    auto* column = qobject_cast<QVBoxLayout*>(shell.frame->layout());
    QLabel* head = make_plain_label("Held Copies", ui_font(17, true), "#ffffff", shell.frame);
    head->setObjectName("hub_popup_heading");
    column->addWidget(head, 0, Qt::AlignLeft);
    popups.render_popup_message(shell.frame, text.intro, shell.wrap, 16);

    QWidget* body = nullptr;
    // The rows stand in a message area of their own, so a long list scrolls and the buttons stay
    // on the screen.
    QScrollArea* scroll = popup_message_area(shell.frame, body, sy(8));
    auto* rows = qobject_cast<QVBoxLayout*>(body->layout());
    std::vector<QCheckBox*> boxes;
    // The tick box's width is taken off the wrap width of the words, so box and text together fill
    // the same width as a row without a box.
    const int box_width = choosing ? sx(28) : 0;
    for (std::size_t i = 0; i < text.copies.size(); ++i) {
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        WrapLabel* words =
            make_wrapped_label(qs(text.copies[i]), ui_font(13), SITE_COLORS().at("muted"), shell.wrap - box_width, body);
        words->setObjectName("hub_popup_message");
        words->fit_to_text();
        if (choosing) {
            auto* box = new QCheckBox(body);
            box->setObjectName(HELD_TICK_OBJECT_NAME);
            // Carries the copy's position in the listing, which the click handler reads back to
            // fill `ticked` and `chosen`.
            box->setProperty(HELD_TICK_INDEX_PROPERTY, static_cast<qulonglong>(i));
            box->setAccessibleName(qs("Copy " + std::to_string(i + 1)));
            apply_style(box, "Dark.TCheckbutton");  // the base style's box is a dark square on the dark panel
            // Set before the signal is connected, so `mark` has to be called once by hand to
            // colour a row whose tick was carried over.
            box->setChecked(ticked[i]);
            // The chosen copy's words in white: which ones the delete takes shows at a glance.
            const auto mark = [words](bool on) { set_text_color(words, on ? "#ffffff" : SITE_COLORS().at("muted")); };
            mark(ticked[i]);
            // With the label as context object, the connection ends when the label is destroyed.
            QObject::connect(box, &QCheckBox::toggled, words, mark);
            words->installEventFilter(new TickOnClick(box, words));
            box->setFixedWidth(box_width);
            row->addWidget(box, 0, Qt::AlignTop);
            boxes.push_back(box);
        }
        row->addWidget(words, 0, Qt::AlignTop | Qt::AlignLeft);
        row->addStretch(1);
        rows->addLayout(row);
    }
    scroll->setWidget(body);
    // Lays out the rows now, so that the size hints read next count all of them.
    body->layout()->activate();
    scroll->setMinimumWidth(body->sizeHint().width());
    scroll->setFixedHeight(body->sizeHint().height());
    column->addWidget(scroll);

    popups.render_popup_message(shell.frame, text.folders, shell.wrap, 16);

    // The click handlers write to this local and to `ticked` by reference, which holds because
    // exec_popup returns only after the popup has closed.
    ListAnswer answer;  // null: closed by the window button
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(sx(8));
    buttons->addStretch(1);
    const auto add_button = [&](const char* words, const PopupValue& value, const char* style) {
        auto* button = new QPushButton(words, shell.frame);
        button->setAutoDefault(false);
        button->setProperty(POPUP_VALUE_PROPERTY, qs(value.dump()));
        apply_style(button, style);
        QObject::connect(button, &QPushButton::clicked, shell.popup, [&answer, &boxes, &ticked, value, popup] {
            answer.value = value;
            for (QCheckBox* box : boxes) {
                // Boxes are visited in row order, so `chosen` comes out ascending: ticks on the
                // first and third copies give 0 and 2. With a single copy there are no boxes and
                // it stays empty.
                const std::size_t i = box->property(HELD_TICK_INDEX_PROPERTY).toULongLong();
                ticked[i] = box->isChecked();
                if (ticked[i]) answer.chosen.push_back(i);
            }
            if (popup) popup->accept();
        });
        buttons->addWidget(button);
        return button;
    };
    add_button("Open Folder", Json(HELD_OPEN_FOLDER_VALUE), "Ghost.TButton");
    if (choosing) {
        QPushButton* selected = add_button("Delete Selected Copies", Json(HELD_DELETE_SELECTED_VALUE), "Ghost.TButton");
        // Usable once a copy is ticked: pressed with none it would ask about nothing.
        const auto any_ticked = [&boxes] {
            return std::any_of(boxes.begin(), boxes.end(), [](const QCheckBox* b) { return b->isChecked(); });
        };
        // Set once by hand because ticks carried over from an earlier showing emit no signal here.
        selected->setEnabled(any_ticked());
        for (QCheckBox* box : boxes)
            QObject::connect(box, &QCheckBox::toggled, selected, [selected, any_ticked] { selected->setEnabled(any_ticked()); });
    }
    // Takes every copy in the listing, whatever is ticked.
    add_button("Delete Held Copies", Json(HELD_DELETE_VALUE), "Ghost.TButton");
    add_button("Close", Json(true), "Accent.TButton");
    column->addLayout(buttons);

    popups.exec_popup(popup);
    // Deleting the dialog also destroys its child widgets, so nothing in `boxes` may be used
    // afterwards; the answer holds only values.
    if (popup) delete popup.data();
    return answer;
}

void show_listing(LaneHost& host, const std::string& game_key, const HeldListing& listing, bool notice_when_none) {
    const std::string name = game_name_of(game_key);
    if (listing.copies.empty()) {
        // Stays silent only when the caller wants no notice and the listing has no problems; a
        // problem is shown even if no copy was found.
        if (notice_when_none || !listing.problems.empty())
            host.popups().show_info("The Hub holds no copies of your files for " + name + "." + problems_note(listing),
                                    "Held Copies");
        return;
    }
    // Lives outside the loop so the ticks survive Open Folder; one entry per copy, in listing
    // order.
    std::vector<bool> ticked(listing.copies.size(), false);
    // Only Open Folder comes round again, and it shows the same listing without reading it anew.
    for (;;) {
        const ListAnswer answer = ask_on_list(host.popups(), name, listing, ticked);
        if (answer.value == Json(HELD_OPEN_FOLDER_VALUE)) {
            for (const std::string& folder : listing.folders) {
                const platform::LaunchResult opened = platform::open_folder(folder);
                // A folder that cannot be opened is only logged, and the remaining folders are
                // still tried.
                host.log(opened.ok ? "Opened " + folder
                                   : "The folder " + folder + " could not be opened: " + opened.error);
            }
            continue;  // the list again, to delete or close
        }
        if (answer.value == Json(HELD_DELETE_VALUE)) {
            // Deleting everything is expressed as a choice of every position: 3 copies give 0, 1,
            // 2, which leaves 0 staying.
            std::vector<std::size_t> all(listing.copies.size());
            for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
            delete_chosen(host, game_key, listing, all);
        } else if (answer.value == Json(HELD_DELETE_SELECTED_VALUE) && !answer.chosen.empty()) {
            delete_chosen(host, game_key, listing, answer.chosen);
        }
        // Close, the window button and a delete that has been handed over all end here; the delete
        // carries on through its callbacks.
        return;
    }
}

}  // namespace

std::string held_copies_count_text(const HeldListing& listing) {
    return copies_word(listing.copies.size()) + " (" + held_size_text(listing.total_size) + ")";
}

HeldListText held_copies_list_text(const std::string& game_name, const HeldListing& listing, bool choosing) {
    HeldListText out;
    out.intro = "The Hub holds " + held_copies_count_text(listing) + " for " + game_name +
                ", in the order it took them: each is the file that stood at its name before the Hub wrote its own "
                "there. They stay through every install and removal until you delete them here." +
                (choosing ? " To delete only some of them, tick each one and press Delete Selected Copies." : "");
    for (std::size_t i = 0; i < listing.copies.size(); ++i) {
        const HeldListEntry& e = listing.copies[i];
        // An entry's own number wins, and 0 counts as having none: the third copy without a number
        // is shown as 3, while one numbered 7 stays 7.
        out.copies.push_back(held_listing_entry_lines(e, e.number ? e.number : i + 1));
    }
    out.folders = listing.folders.size() == 1 ? "The folder they are in:" : "The folders they are in:";
    for (const std::string& f : listing.folders) out.folders += "\n" + f;
    out.folders += problems_note(listing);
    return out;
}

// `staying` counts the listed copies that were not chosen: 0 adds no sentence, 1 gives "The other
// copy stays.", 3 gives "The other 3 copies stay."
std::string held_copies_delete_question(const HeldListing& listing, std::size_t staying) {
    const bool one = listing.copies.size() == 1;
    const std::string others =
        staying == 0 ? std::string() : staying == 1 ? " The other copy stays." : " The other " + copies_word(staying) + " stay.";
    return std::string(one ? "Delete this " : "Delete these ") + held_copies_count_text(listing) + " the Hub holds for you? " +
           (one ? "It goes only if it is still the file listed here." : "Each goes only if it is still the file listed here.") +
           " This cannot be undone." + others + "\n\n" + held_listing_lines(listing) + held_going_back_note(listing) +
           problems_note(listing);
}

// With two deleted and one refused this reads "Deleted 2 copies.", a blank line, "Kept 1 copy:"
// and then the refused entry on its own line.
std::string held_copies_delete_result(const HeldDeleteResult& r) {
    std::string out = "Deleted " + copies_word(r.deleted.size()) + ".";
    if (!r.refused.empty()) {
        // Each says why it stays: changed since it was listed, a link on its way, or held open.
        out += "\n\nKept " + copies_word(r.refused.size()) + ":";
        for (const std::string& p : r.refused) out += "\n" + p;
    }
    return out;
}

void show_held_copies(LaneHost& host, const std::string& game_key, bool notice_when_none,
                      const std::string& root_if_forgotten) {
    // A detected path takes precedence; `root_if_forgotten` is used only when none is recorded for
    // the game.
    const std::optional<std::string> root = host.detected_game_paths().get(game_key);
    host.run_in_background<HeldListing>(
        [game_key, game_root = root.value_or(root_if_forgotten)] { return list_held_copies_of_game(game_key, game_root); },
        [&host, game_key, notice_when_none](HeldListing listing) {
            show_listing(host, game_key, listing, notice_when_none);
        },
        "Listing the held copies");
}

// Passes false for the notice, so a game with no held copies and no problems brings up no popup.
void LaneHost::offer_held_copies(const std::string& game_key, const std::string& root) {
    show_held_copies(*this, game_key, false, root);
}

}  // namespace hub
