#pragma once

#include "app/ui/theme/pos_style.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

namespace kestrava {

// A text field whose hint is its placeholder and its accessible name.
inline QLineEdit* makeFormField(const QString& hint, const char* name, QWidget* parent) {
    auto* f = new QLineEdit(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setPlaceholderText(hint);
    f->setAccessibleName(hint);
    f->setMinimumHeight(38);
    return f;
}

// A four-digit PIN field: hidden, digits only, kept out of predictive input.
inline QLineEdit* makePinField(const QString& hint, const char* name, QWidget* parent) {
    auto* f = makeFormField(hint, name, parent);
    f->setEchoMode(QLineEdit::Password);
    f->setMaxLength(4);
    f->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    return f;
}

// A field with its hint above it once something is typed (while empty the hint is the
// placeholder), so that a filled form still says which number is which. The caption's line is
// always reserved, so typing does not move the form.
inline QWidget* withCaption(QLineEdit* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto* caption = new QLabel(box);
    caption->setObjectName(field->objectName() + QStringLiteral("Caption"));
    caption->setStyleSheet(
        QStringLiteral("color: %1; font-size: 11px; font-weight: 600; padding-left: 4px;")
            .arg(pos::cssColour(pos::kMutedText)));
    caption->setFixedHeight(caption->fontMetrics().height());
    const QString hint = field->placeholderText();
    auto update = [caption, hint](const QString& text) {
        caption->setText(text.isEmpty() ? QString() : hint);
    };
    QObject::connect(field, &QLineEdit::textChanged, caption, update);
    update(field->text());
    field->setParent(box);
    col->addWidget(caption);
    col->addWidget(field);
    return box;
}

}  // namespace kestrava
