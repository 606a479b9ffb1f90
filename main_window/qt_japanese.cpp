#include "qt_japanese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace QtJapanese {

QStringList catalogues()
{
    return {u"qtbase_ja"_s, u"qtserialport_ja"_s};
}

QString folder()
{
#ifdef Q_OS_WIN
    return QCoreApplication::applicationDirPath() + u"/translations"_s;
#else
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
}

Failure install()
{
    QStringList missing;
    for (const QString &catalogue : catalogues()) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(catalogue, folder())
            && QCoreApplication::installTranslator(translator))
            continue;
        delete translator;
        missing.append(catalogue + u".qm"_s);
    }
    if (missing.isEmpty())
        return std::nullopt;
    return u"Qt の日本語訳（%1）を %2 から読み込めません。Qt が用意するメニューやボタンは英語で表示されます。"_s
        .arg(missing.join(u"、"_s), folder());
}

} // namespace QtJapanese
