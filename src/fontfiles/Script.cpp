#include "fontfiles/Script.h"

#include "platform/KeyboardLanguages.h"
#include "platform/text/CharacterSet.h"

QString Script::rawValue() const
{
    switch (m_value) {
    case latin: return QStringLiteral("latin");
    case cyrillic: return QStringLiteral("cyrillic");
    case greek: return QStringLiteral("greek");
    case arabic: return QStringLiteral("arabic");
    case hebrew: return QStringLiteral("hebrew");
    case devanagari: return QStringLiteral("devanagari");
    case thai: return QStringLiteral("thai");
    case georgian: return QStringLiteral("georgian");
    case armenian: return QStringLiteral("armenian");
    case cjk: return QStringLiteral("cjk");
    case japanese: return QStringLiteral("japanese");
    case korean: return QStringLiteral("korean");
    }
    return QStringLiteral("latin");
}

QString Script::label() const
{
    switch (m_value) {
    case latin: return QStringLiteral("Latin");
    case cyrillic: return QStringLiteral("Cyrillic");
    case greek: return QStringLiteral("Greek");
    case arabic: return QStringLiteral("Arabic");
    case hebrew: return QStringLiteral("Hebrew");
    case devanagari: return QStringLiteral("Devanagari");
    case thai: return QStringLiteral("Thai");
    case georgian: return QStringLiteral("Georgian");
    case armenian: return QStringLiteral("Armenian");
    case cjk: return QStringLiteral("Chinese");
    case japanese: return QStringLiteral("Japanese");
    case korean: return QStringLiteral("Korean");
    }
    return QStringLiteral("Latin");
}

QString Script::badge() const
{
    switch (m_value) {
    case latin: return QStringLiteral("La");
    case cyrillic: return QStringLiteral("Cy");
    case greek: return QStringLiteral("Gr");
    case arabic: return QStringLiteral("Ar");
    case hebrew: return QStringLiteral("He");
    case devanagari: return QStringLiteral("De");
    case thai: return QStringLiteral("Th");
    case georgian: return QStringLiteral("Ka");
    case armenian: return QStringLiteral("Hy");
    case cjk: return QStringLiteral("中");
    case japanese: return QStringLiteral("あ");
    case korean: return QStringLiteral("한");
    }
    return QStringLiteral("La");
}

QString Script::alphabet() const
{
    switch (m_value) {
    case latin: return QStringLiteral("The quick brown fox jumps over the lazy dog");
    case cyrillic: return QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю");
    case greek: return QStringLiteral("Ξεσκεπάζω την ψυχοφθόρα βδελυγμία");
    case arabic: return QStringLiteral("نص حكيم له سر قاطع وذو شأن عظيم مكتوب على ثوب أخضر ومغلف بجلد أزرق");
    case hebrew: return QStringLiteral("דג סקרן שט בים מאוכזב ולפתע מצא חברה");
    case devanagari: return QStringLiteral("सभी मनुष्यों को गौरव और अधिकारों के विषय में जन्मजात स्वतन्त्रता प्राप्त है");
    case thai: return QStringLiteral("เป็นมนุษย์สุดประเสริฐเลิศคุณค่า กว่าบรรดาฝูงสัตว์เดรัจฉาน");
    case georgian: return QStringLiteral("ყველა ადამიანი იბადება თავისუფალი და თანასწორი");
    // "The brisk horse quickly jumped over the lazy dog and ran off towards
    // the distant bushes."
    case armenian: return QStringLiteral("Ժիր ձին արագ ցատկեց ծույլ շան վրայով ու փախավ դեպի հեռու թփերը");
    case cjk: return QStringLiteral("天地玄黃 宇宙洪荒 日月盈昃 辰宿列張");
    case japanese: return QStringLiteral("いろはにほへと ちりぬるを わかよたれそ つねならむ");
    case korean: return QStringLiteral("다람쥐 헌 쳇바퀴에 타고파");
    }
    return {};
}

QString Script::probeCharacters() const
{
    switch (m_value) {
    case latin: return QStringLiteral("AZaz");
    case cyrillic: return QStringLiteral("АЯаяЁё");
    case greek: return QStringLiteral("ΑΩαω");
    case arabic: return QStringLiteral("ابةت");
    case hebrew: return QStringLiteral("אבגד");
    case devanagari: return QStringLiteral("अआकख");
    case thai: return QStringLiteral("กขคง");
    case georgian: return QStringLiteral("აბგდ");
    case armenian: return QStringLiteral("ԱԲԳԴ");
    case cjk: return QStringLiteral("中国文字");
    case japanese: return QStringLiteral("あいうカキク");
    case korean: return QStringLiteral("가나다라");
    }
    return {};
}

std::optional<Script> Script::fromRawValue(const QString &text)
{
    for (Script s : allCases())
        if (s.rawValue() == text)
            return s;
    return std::nullopt;
}

const QList<Script> &Script::allCases()
{
    // Never destroyed: readers of a scan may still use it while the process exits.
    static const QList<Script> *cases = new QList<Script>{latin, cyrillic, greek, arabic, hebrew, devanagari,
                                                          thai, georgian, armenian, cjk, japanese, korean};
    return *cases;
}

QSet<Script> Script::supported(const CharacterSet &characters)
{
    QSet<Script> result;
    if (characters.isEmpty())
        return result;
    for (Script s : allCases())
        if (characters.containsAll(s.probeCharacters()))
            result.insert(s);
    return result;
}

const QList<std::pair<QString, Script>> &Script::keyboardLanguages()
{
    static const QList<std::pair<QString, Script>> table{
        {QStringLiteral("ru"), cyrillic}, {QStringLiteral("uk"), cyrillic}, {QStringLiteral("bg"), cyrillic},
        {QStringLiteral("sr"), cyrillic}, {QStringLiteral("be"), cyrillic}, {QStringLiteral("kk"), cyrillic},
        {QStringLiteral("mk"), cyrillic},
        {QStringLiteral("el"), greek},
        {QStringLiteral("ar"), arabic}, {QStringLiteral("fa"), arabic}, {QStringLiteral("ur"), arabic},
        {QStringLiteral("he"), hebrew}, {QStringLiteral("yi"), hebrew},
        {QStringLiteral("hi"), devanagari}, {QStringLiteral("mr"), devanagari}, {QStringLiteral("ne"), devanagari},
        {QStringLiteral("th"), thai},
        {QStringLiteral("ka"), georgian},
        {QStringLiteral("hy"), armenian},
        {QStringLiteral("ja"), japanese},
        {QStringLiteral("zh"), cjk}, {QStringLiteral("yue"), cjk},
        {QStringLiteral("ko"), korean},
    };
    return table;
}

QSet<Script> Script::inKeyboardLayouts(const QStringList &languageCodes)
{
    QSet<Script> result{latin};
    for (const QString &code : languageCodes) {
        const QStringList parts = code.split(QLatin1Char('-'), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        const QString language = parts.first().toLower();
        for (const auto &[tableCode, script] : keyboardLanguages()) {
            if (tableCode == language) {
                result.insert(script);
                break;
            }
        }
    }
    // Japanese text mixes kanji with kana, so a Japanese keyboard needs them too.
    if (result.contains(japanese))
        result.insert(cjk);
    return result;
}

QSet<Script> Script::inKeyboardLayouts()
{
    return inKeyboardLayouts(KeyboardLanguages::current());
}
