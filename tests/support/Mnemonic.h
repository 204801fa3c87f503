#pragma once
// The Alt key a menu or control text answers ("&&" is a plain '&'), upper
// case; a null character when the text has none.

#include <QChar>
#include <QString>

inline QChar MnemonicOf(const QString& text)
{
    for (qsizetype at = 0; at + 1 < text.size(); ++at)
    {
        if (text[at] != '&')
            continue;
        if (text[at + 1] == '&')
        {
            ++at;
            continue;
        }
        return text[at + 1].toUpper();
    }
    return QChar();
}
