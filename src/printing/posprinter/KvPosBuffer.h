#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace kalvo {

// The lines a printout is built of before one print sends them; told of every change.
class TKvPosBuffer {
public:
    void Add(const QString& ALinha);
    void AddStrings(const QStringList& ALinhas);
    void Assign(const QStringList& ALinhas);
    void Clear();
    int Count() const { return int(fLinhas.size()); }
    bool Vazio() const { return fLinhas.isEmpty(); }
    const QStringList& Linhas() const { return fLinhas; }
    QString Text(const QString& ASeparador) const { return fLinhas.join(ASeparador); }

    std::function<void()> OnChange;

private:
    void Mudou();
    QStringList fLinhas;
};

} // namespace kalvo
