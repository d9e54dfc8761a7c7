#pragma once

// The string tag reader of the CF-e and the SAT answers: groups cut out of the text by their
// tags, fields looked up by tag name inside the current group.

#include "dfe/codes/KvDFeTipos.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <vector>

class QIODevice;

namespace kalvo {

class TLeitor {
public:
    TLeitor();

    QString Arquivo; // the whole XML text
    QString Grupo;   // the group fields are read from
    QStringList Nivel; // 11 levels: 0 is Arquivo, n the group extracted at level n
    QStringList Group; // a stack of saved groups
    bool FloatIsIntString = false; // decimals written as digits with implied decimals

    bool CarregarArquivo(const QString& CaminhoArquivo);
    bool CarregarArquivo(QIODevice& Stream);

    // The item-th element (from 1) that opens with TagInicio and closes with TagFim (TagInicio
    // when empty), searched in level nivel - 1; it becomes level nivel and Grupo. Empty (and
    // Grupo empty) when there is none.
    QString rExtrai(int nivel, const QString& TagInicio, const QString& TagFim = {}, int item = 1);
    // The field TAG of Grupo (tag names without regard to case) converted by Tipo; a field past
    // TAGparada reads as empty. A kind it does not read throws "Tag <TAG> com conteúdo inválido. ".
    QVariant rCampo(TKvTipoCampo Tipo, const QString& TAG, const QString& TAGparada = {});
    QString rCampoCNPJCPF(const QString& TAGparada = {});
    // The attribute's value, between quotes or apostrophes, entities decoded; after Tag when
    // given.
    QString rAtributo(const QString& Atributo, const QString& Tag = {});
    // Position from 1 of the last occurrence, 0 when none.
    int PosLast(const QString& SubStr, const QString& S) const;
    void GroupStore();
    void GroupRestore(bool ARemoveLast = true);

private:
    // Reading items 1, 2, 3... of one group in turn goes on from where the last one ended, and
    // a tag searched for again in the same text is not searched past the place found before: a
    // text with thousands of groups is read in one pass.
    struct TBusca {
        QString padrao;
        int de = 0;      // searched from here
        int achado = -1; // to here, the first place at or after de; -1: none to the end
    };
    struct TCursor {
        QString fonte; // held, so that its buffer cannot become another text's
        int nivel = 0;
        QString tagInicio, tagFim;
        int item = 0;    // the item read last
        int depois = -1; // where its first closing ends; -1 when there was none
        std::vector<TBusca> buscas;
    };
    TCursor cursor_;

    int Proxima(const QString& padrao, int de);
    struct TAchado;
    TAchado Tag(const QString& abre, std::initializer_list<const QString*> grupos, int de, int ate);
};

// Named entities and decimal or hexadecimal character references decoded.
QString DecodificarEntidadesXml(const QString& texto);

} // namespace kalvo
