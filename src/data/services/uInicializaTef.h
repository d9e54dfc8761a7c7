#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace kalvo {

// The terminal's TEF settings as the TEF window applies them.
struct TConfiguracaoTef {
    QString Log;
    bool AutoAtendimento = false;
    bool ImprimirViaReduzida = false;
    bool ConfirmarAutomaticamente = false;
    bool SuportaDesconto = false;
    bool SuportaSaque = false;
    QString SwhRazaoSocial, SwhCNPJ;
    QString AplicacaoNome, AplicacaoVersao;
    QString EstRazaoSocial, EstCNPJ;
    QString TermCodEmpresa, TermCodFilial, TermCodTerminal;
    QString TermPortaPinPad;
    QString TermServidor;
    int QRCodeItemIndex = 1;
    int ImprimeViaItemIndex = 0;
    int TratamentoPendenteItemIndex = 0;
    int TratamentoInicializacaoItemIndex = 1;
};

// A column read by name; a null variant when the row lacks it or it is null.
using TLerColuna = std::function<QVariant(const QString& coluna)>;

// The trimmed text as an integer; the default for null or anything that is no integer.
int AjusteInteiroTef(const QVariant& valor, int padrao);
// The application's name on the pinpad: CONFIG.TITULO_SISTEMA, else the terminal's TEF_APLICACAO.
QString NomeDaAplicacaoTef(const QVariant& tituloSistema, const QVariant& tefAplicacao);
// The settings from the terminal's VENDAS_TERMINAIS row, the company row and the installation row.
TConfiguracaoTef ConfiguracaoTefDasLinhas(const TLerColuna& terminal, const TLerColuna& empresa,
                                          const TLerColuna& config, const QString& versaoDaAplicacao);

// The TEF window as the data module reaches it; bound at start-up. Unset: the TEF is not part
// of the program and the start answers that.
struct TLigacoesTef {
    // The window exists and its component is initialised.
    std::function<bool()> Iniciado;
    // Creates the window when missing.
    std::function<void()> CriarJanela;
    std::function<void(const TConfiguracaoTef&)> Configurar;
    // The undo of the card sales a power failure left unconfirmed; the operator's warnings.
    std::function<QStringList()> DesfazerSemTerceiraPerna;
    std::function<void(int gerenciador)> Ativar;
    std::function<QString()> VersaoDaAplicacao;
    // The wait pop-up.
    std::function<void(const QString& texto)> MostrarEspera;
    std::function<void()> EsconderEspera;
};
TLigacoesTef& LigacoesTef();

} // namespace kalvo
