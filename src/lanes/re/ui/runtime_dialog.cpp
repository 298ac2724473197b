/*
 * Builds a modal popup with two radio buttons and a Continue and Cancel row, waits for it to close
 * and returns the runtime that was picked. The result sits in a local that only the Continue
 * handler writes, so cancelling or closing the window leaves it empty.
 */
#include "lanes/re/ui/runtime_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <vector>

#include "core/json.h"
#include "core/registry.h"
#include "ui/fonts.h"
#include "ui/popups.h"
#include "ui/scale.h"
#include "ui/styles.h"

namespace hub {

std::optional<std::string> ask_runtime_dialog(PopupToolkit& popups, const std::string& heading,
                                              const std::string& message, const std::string& preset_in,
                                              const std::string& object_prefix) {
    PopupShell shell = popups.create_popup_shell(APP_TITLE);
    QPointer<QDialog> popup = shell.popup;
    auto* column = qobject_cast<QVBoxLayout*>(shell.frame->layout());

    QLabel* head = make_plain_label(QString::fromStdString(heading), ui_font(16, true), "#ffffff", shell.frame);
    head->setObjectName("hub_popup_heading");
    column->addWidget(head, 0, Qt::AlignLeft);
    popups.render_popup_message(shell.frame, message, sx(580));
    // Anything but an exact "OpenXR" falls back to "OpenVR", so one radio button always starts
    // checked.
    const std::string preset = preset_in == "OpenXR" ? "OpenXR" : "OpenVR";
    // The order of the loop matters: index 1 is OpenXR, and the Continue handler reads that index.
    std::vector<QRadioButton*> radios;
    for (const char* runtime : {"OpenVR", "OpenXR"}) {
        auto* radio = new QRadioButton(QString::fromUtf8(runtime), shell.frame);
        radio->setObjectName(QString::fromStdString(object_prefix + runtime));
        apply_style(radio, "Dark.TRadiobutton");
        radio->setChecked(preset == runtime);
        column->addWidget(radio, 0, Qt::AlignLeft);
        column->addSpacing(4);
        radios.push_back(radio);
    }
    column->addSpacing(18);

    std::optional<std::string> answer;
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    const auto add_button = [&](const char* label, bool value, const char* style) {
        auto* button = new QPushButton(QString::fromUtf8(label), shell.frame);
        button->setAutoDefault(false);
        button->setProperty(POPUP_VALUE_PROPERTY, QString::fromStdString(Json(value).dump()));
        apply_style(button, style);
        row->addSpacing(8);
        row->addWidget(button);
        return button;
    };
    QPushButton* go = add_button("Continue", true, "Accent.TButton");
    QPushButton* cancel = add_button("Cancel", false, "Ghost.TButton");
    column->addLayout(row);
    // The answer and the radio list are captured by reference, which works because this function
    // stays in the exec call below while the handler can run. The popup is captured as a QPointer
    // copy, which turns null if the dialog is destroyed first.
    QObject::connect(go, &QPushButton::clicked, shell.popup, [&, popup] {
        answer = radios[1]->isChecked() ? "OpenXR" : "OpenVR";
        if (popup) popup->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, shell.popup, [popup] {
        if (popup) popup->reject();
    });

    popups.exec_raised_and_delete(popup);
    // A plain string, so it can still be read once the dialog and its buttons are gone.
    return answer;
}

}  // namespace hub
