/*
 * Turns plugin argument templates into argument lists for Open-with entries and batch tools, and
 * reads entry numbers and engine-type flags from names and strings. A template is always cut into
 * pieces before any token is replaced, so a substituted file name or path can neither split one
 * argument into two nor be scanned again for tokens. PlanBatchToolRuns picks a token table by
 * execute mode and runs every piece through ReplaceTokensInOnePass. In mode 1, entries holding a
 * double quote are first moved out to the plan's quoteHolders.
 */
#include "PluginArguments.h"

#include <QRegularExpression>
#include <utility>

namespace {

using TokenValues = std::vector<std::pair<QString, QString>>;

// Every token found is replaced by its value; the text put in is not looked at again.
QString ReplaceTokensInOnePass(const QString &piece, const TokenValues &tokens)
{
    QString result;
    qsizetype position = 0;
    // At each position the tokens are tried in table order, ignoring case, and the first match
    // wins. With {OutputDir} = C:\out, the piece "-o{outputdir}" gives "-oC:\out", and the scan
    // goes on after the token rather than inside the value.
    while (position < piece.size()) {
        bool replaced = false;
        for (const auto &[token, value] : tokens) {
            if (QStringView(piece).mid(position).startsWith(token, Qt::CaseInsensitive)) {
                result += value;
                position += token.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            result += piece[position++];
    }
    return result;
}

QStringList ApplyTokens(const QStringList &pieces, const TokenValues &tokens)
{
    QStringList arguments;
    for (const QString &piece : pieces)
        arguments.append(ReplaceTokensInOnePass(piece, tokens));
    return arguments;
}

QString QuotedAndJoined(const QStringList &entries)
{
    QStringList quoted;
    for (const QString &entry : entries)
        quoted.append('"' + entry + '"');
    return quoted.join(' ');
}

// The entries that can stand in double quotes, and the others in `quoteHolders`.
QStringList QuotableEntries(const QStringList &entries, QStringList &quoteHolders)
{
    QStringList quotable;
    for (const QString &entry : entries)
        (entry.contains('"') ? quoteHolders : quotable).append(entry);
    return quotable;
}

} // namespace

QStringList OpenWithArguments(const QString &paramTemplate, const QString &fileName)
{
    static const QString Token = QStringLiteral("{FileName}");
    QStringList arguments;
    bool replaced = false;
    for (QString piece : paramTemplate.split('|', Qt::SkipEmptyParts)) {
        // Only the first match across all pieces is replaced; a later piece keeps any "{FileName}"
        // as written.
        if (!replaced) {
            const qsizetype at = piece.indexOf(Token, 0, Qt::CaseInsensitive);
            if (at >= 0) {
                piece.replace(at, Token.size(), fileName);
                replaced = true;
            }
        }
        // A piece that was only the token, given an empty file name, is dropped here.
        if (!piece.isEmpty())
            arguments.append(piece);
    }
    return arguments;
}

QString EntryNumberOfButton(const QString &buttonName)
{
    const qsizetype underscore = buttonName.lastIndexOf('_');
    return underscore < 0 ? QString() : buttonName.mid(underscore + 1);
}

bool EngineTypeHas(const QString &engineType, int position)
{
    // Position counts from 1, so position 1 reads engineType[0]. Zero, negatives and positions
    // past the end give false.
    return position >= 1 && position <= engineType.size() && engineType[position - 1] == '1';
}

BatchToolPlan PlanBatchToolRuns(const QString &paramTemplate, int executeMode, const BatchToolInput &input)
{
    static const QRegularExpression Separators(QStringLiteral("[/#]"));
    const QStringList pieces = paramTemplate.split(Separators, Qt::SkipEmptyParts);
    BatchToolPlan plan;
    // Mode 0 plans one run per entry, so an empty entry list gives no runs.
    if (executeMode == 0) {
        for (const QString &entry : input.entries)
            plan.runs.push_back(ApplyTokens(pieces, {{"{OutputDir}", input.outputDir}, {"{FILES}", entry}}));
    } else if (executeMode == 1) {
        const QString files = QuotedAndJoined(QuotableEntries(input.entries, plan.quoteHolders));
        plan.runs.push_back(ApplyTokens(
            pieces, {{"{OutputDir}", input.outputDir}, {"{FILES}", files}, {"{Ferolux}", input.programPath}}));
    }
    return plan;
}
