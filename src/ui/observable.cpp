/*
 * Values that announce their changes, and the bindings that keep labels and buttons in step with
 * them.
 */
#include "ui/observable.h"

#include <QAbstractButton>
#include <QLabel>

namespace hub {

StringVar::StringVar(QString value, QObject* parent) : QObject(parent), value_(std::move(value)) {}
StringVar::StringVar(const std::string& value, QObject* parent)
    : QObject(parent), value_(QString::fromStdString(value)) {}

void StringVar::set(const QString& value) {
    if (value == value_) return;
    value_ = value;
    emit changed(value_);
}

BoolVar::BoolVar(bool value, QObject* parent) : QObject(parent), value_(value) {}

void BoolVar::set(bool value) {
    // Ends the loop of bind_checked: a click sets the variable, whose signal sets the button to
    // the state it already has.
    if (value == value_) return;
    value_ = value;
    emit changed(value_);
}

void bind_text(QLabel* label, StringVar* var) {
    // Keeps Qt from reading markup in the text.
    label->setTextFormat(Qt::PlainText);
    label->setText(var->get());
    QObject::connect(var, &StringVar::changed, label, &QLabel::setText);
}

void bind_checked(QAbstractButton* button, BoolVar* var) {
    button->setCheckable(true);
    // Done before connecting, so the variable's value wins at the start.
    button->setChecked(var->get());
    QObject::connect(var, &BoolVar::changed, button, &QAbstractButton::setChecked);
    QObject::connect(button, &QAbstractButton::toggled, var, &BoolVar::set);
}

}  // namespace hub
