#pragma once

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

// Wildcard patterns such as "*.JPG", compiled once and matched against file names without regard to case.
// The format tables' kind of pattern, "*." and an extension without wildcards, goes into one set that a name
// is looked up in once per dot it holds, so that a table of many thousand extensions costs each name no
// more than a short one; every other pattern becomes one regular expression.
class TFileMask {
public:
    TFileMask() = default;
    explicit TFileMask(const QStringList &patterns);
    // A mask given as text, its patterns separated by ";"; blanks around a pattern do not count.
    static TFileMask FromText(const QString &mask);

    // True when no pattern is given.
    bool IsEmpty() const { return extensions_.isEmpty() && expressions_.empty(); }
    // Whether the name matches one of the patterns; an empty mask matches nothing.
    bool Matches(const QString &fileName) const;

    // The regular expressions a name is run through, the extensions of the set aside.
    size_t ExpressionCount() const { return expressions_.size(); }
    // How many masks the program has compiled, for counting the work a listing does.
    static int Compilations();

private:
    // Case-folded, without the leading "*.".
    QSet<QString> extensions_;
    std::vector<QRegularExpression> expressions_;
};
