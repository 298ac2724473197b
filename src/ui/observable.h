// Observable text and boolean values that widgets bind to. They exist before the
// window is built, so a widget can bind at creation and follow every later change.
#pragma once
#include <QObject>
#include <QString>
#include <string>

class QLabel;
class QAbstractButton;

namespace hub {

class StringVar : public QObject {
    Q_OBJECT
public:
    explicit StringVar(QString value = {}, QObject* parent = nullptr);
    explicit StringVar(const std::string& value, QObject* parent = nullptr);
    explicit StringVar(const char* value, QObject* parent = nullptr) : StringVar(QString::fromUtf8(value), parent) {}

    const QString& get() const { return value_; }
    std::string str() const { return value_.toStdString(); }
    // The text without leading and trailing white space (a typed or pasted path).
    std::string trimmed() const { return value_.trimmed().toStdString(); }
    // Emits changed only when the value really changes.
    void set(const QString& value);
    void set(const std::string& value) { set(QString::fromStdString(value)); }
    void set(const char* value) { set(QString::fromUtf8(value)); }

signals:
    void changed(const QString& value);

private:
    QString value_;
};

class BoolVar : public QObject {
    Q_OBJECT
public:
    explicit BoolVar(bool value = false, QObject* parent = nullptr);

    bool get() const { return value_; }
    void set(bool value);

signals:
    void changed(bool value);

private:
    bool value_;
};

// Shows the variable's text in the label, as plain text (never markup), now and on every change.
void bind_text(QLabel* label, StringVar* var);
// Keeps a checkable button and the variable in step both ways.
void bind_checked(QAbstractButton* button, BoolVar* var);

}  // namespace hub
