#pragma once

#include <QValidator>

// Keeps a field on one line: text pasted or dropped into it has each line break (CR LF, CR or
// LF) turned into a blank, since a break inside the number would end the dial command early.
class OneLineValidator : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString &input, int &position) const override;
};
