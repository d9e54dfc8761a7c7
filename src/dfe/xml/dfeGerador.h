#pragma once

// The string XML writer of the CF-e and the SAT exchanges: groups and fields written straight
// into a text, with field checks collected as alerts.

#include "dfe/codes/KvDFeTipos.h"
#include "dfe/xml/KvValorCampo.h"

#include <QString>
#include <QStringList>

namespace kalvo {

struct TGeradorOpcoes {
    QChar DecimalChar = QLatin1Char('.');
    bool SomenteValidar = false;  // check and collect alerts, write nothing
    bool IdentarXML = false;      // one element per line, indented
    bool RetirarEspacos = true;
    bool RetirarAcentos = true;
    int NivelIdentacao = 0;
    int TamanhoIdentacao = 3;     // blanks per level
    bool SuprimirDecimais = false;
    bool TagVaziaNoFormatoResumido = true; // an empty mandatory element as "<tag/>"
    QString FormatoAlerta = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    QString QuebraLinha; // what a line break inside a text becomes; empty removes it
};

enum class TFormatoGravacao : unsigned char { fgXML, fgTXT };

class TGerador {
public:
    QString ArquivoFormatoXML;
    QString ArquivoFormatoTXT;
    QStringList LayoutArquivoTXT; // the optional text rendering's layout
    QStringList ListaDeAlertas;
    QString TagNivel; // the open groups, for the alerts
    QString IDNivel;
    TGeradorOpcoes Opcoes;
    QString Prefixo; // put before every tag
    // Tag beginnings, each closed by "|" and the list opened by one: left out of TagNivel, and
    // tags that do not change the indentation.
    QString IgnorarTagNivel;
    QString IgnorarTagIdentacao;

    // Opens a group, or closes one when TAG begins with "/"; TAG may carry attributes.
    void wGrupo(const QString& TAG, const QString& ID = {}, bool Identar = true);
    // One field; a negative occurrence writes and checks nothing. Values are never cut.
    void wCampo(TKvTipoCampo Tipo, const QString& ID, const QString& TAG, int min, int max, int ocorrencias,
                const TKvValor& valor, const QString& Descricao = {}, bool ParseTextoXML = true,
                const QString& Atributo = {});
    void wCampoCNPJCPF(const QString& ID1, const QString& ID2, const QString& CNPJCPF, bool obrigatorio = true,
                       bool PreencheZeros = true);
    void wCampoCNPJ(const QString& ID, const QString& CNPJ, int cPais, bool obrigatorio);
    void wCampoCPF(const QString& ID, const QString& CPF, int cPais, bool obrigatorio);
    void wAlerta(const QString& ID, const QString& TAG, const QString& Descricao, const QString& Alerta);
    void wTexto(const QString& Texto) { ArquivoFormatoXML += Texto; }

    void gtNivel(const QString& ID);
    void gtCampo(const QString& Tag, const QString& ConteudoProcessado);
    void gtAjustarRegistros(const QString& ID);

    bool SalvarArquivo(const QString& CaminhoArquivo, TFormatoGravacao FormatoGravacao = TFormatoGravacao::fgXML);

private:
    void wDocumento(const QString& ID, const QString& TAG, const QString& numero, int tamanho, int cPais,
                    bool obrigatorio, const QString& descricao);
    QString Identacao() const;
};

} // namespace kalvo
