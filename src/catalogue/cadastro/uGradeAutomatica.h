#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The automatic size grade: the sizes built from a range or a typed list, the preview of what
// will be written, and the generation itself in one unit of work (every size or none).
namespace kalvo {

class TCadastroProduto;

enum TTipoTamanho { ttNumero = 0, ttLista = 1 };
enum TModoGrade { mgAgrupado = 0, mgIndividual = 1 };

// The sizes, or the reason they cannot be built.
struct TTamanhosGrade {
    QStringList Tamanhos;
    QString Motivo;
    bool Usavel() const { return Motivo.isEmpty() && !Tamanhos.isEmpty(); }
};

// What the operator typed.
struct TEntradaGrade {
    TTipoTamanho Tipo = ttNumero;
    TModoGrade Modo = mgAgrupado;
    QString Inicial, Final, Lista, Cor, Saldo;
    bool Dupla = false;
};

TTamanhosGrade MontarTamanhos(const TEntradaGrade& e);
// The balance typed: 0 when it is not a number.
int SaldoDaGrade(const TEntradaGrade& e);
QString NomeDoModoGrade(TModoGrade m);

// The preview card and the generate button. Colours as 0xRRGGBB.
struct TPreviaGrade {
    bool GerarHabilitado = false;
    QString DicaGerar, Titulo, Principal, Detalhe;
    unsigned CorTitulo = 0, CorPrincipal = 0;
};
TPreviaGrade AtualizarPrevia(const TEntradaGrade& e);

// The boxes of the generation; the window binds the shell's, tests their own.
struct TCaixasGradeAutomatica {
    std::function<void(const QString&titulo, const QString&texto)> aviso, erro, pronto;
    // True for the second button (`sim`).
    std::function<bool(const QString& titulo, const QString& texto, const QString& nao, const QString& sim)> confirmar;
};

// Writes the sizes of the product open in the registry through its datasets, so the form shows
// them at once.
class TGradeAutomatica {
public:
    explicit TGradeAutomatica(TCadastroProduto& cadastro);
    ~TGradeAutomatica();
    TGradeAutomatica(const TGradeAutomatica&) = delete;
    TGradeAutomatica& operator=(const TGradeAutomatica&) = delete;

    TCaixasGradeAutomatica caixas;

    // True when every size was written (the window then closes); false when refused or failed,
    // with the box shown and nothing written.
    bool Gerar(const TEntradaGrade& e);

private:
    void DesfazerTela() noexcept;
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
