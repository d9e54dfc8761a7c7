// The operator's texts of the bank rules and the text record of the bank's answers.

#include "base/TextoBR.h"
#include "people/boleto/KvBoleto.h"
#include "people/boleto/uRegrasBoleto.h"

namespace kalvo {

// Rebuilds mensagem from scratch and returns true only if it stays empty, so the text and the
// result cannot disagree. Each record is judged by RetornoWebAceito from its number of rejections
// and its HTTP code, and each refusal is joined to the text after a blank line. With three records
// and two refused, the operator reads two paragraphs and the result is false.
bool RegistroOnlineAceito(const TKvBoleto& boleto, QString& mensagem)
{
    mensagem.clear();
    // An empty list has to fail here: the loop below would run zero times and the empty message
    // would count as acceptance.
    if (boleto.ListaRetornoWeb.empty()) {
        mensagem = QStringLiteral("Nenhum título foi enviado ao banco.");
        return false;
    }
    // Depends on how many records there are, not on how many were refused, so a single refusal
    // among several titles still says which title it is about.
    const bool varios = boleto.ListaRetornoWeb.size() > 1;
    for (size_t i = 0; i < boleto.ListaRetornoWeb.size(); ++i) {
        const TKvRetornoWeb& r = boleto.ListaRetornoWeb[i];
        if (!RetornoWebAceito(int(r.ListaRejeicao.size()), r.HTTPResultCode))
            mensagem = JuntarTextos(mensagem, DescreverRecusaDoTitulo(boleto, int(i), varios), QStringLiteral("\n\n"));
    }
    return mensagem.isEmpty();
}

// Builds the text from the top down: a headline chosen by HTTP code, the bank's own code and
// message, then a line per rejection. It does not test whether the title was accepted, so it is
// meant for records already found refused. The index i counts from 0 and is used on both
// ListaRetornoWeb and ListadeBoletos, which must therefore be in the same order.
QString DescreverRecusaDoTitulo(const TKvBoleto& boleto, int i, bool comTitulo)
{
    // An index outside the list gives an empty text instead of reading past the end.
    if (i < 0 || size_t(i) >= boleto.ListaRetornoWeb.size())
        return {};
    const TKvRetornoWeb& r = boleto.ListaRetornoWeb[size_t(i)];
    QString t;
    // Code 0 stands for no HTTP answer at all. Otherwise 404 reads as a refusal, while 200 falls
    // to the last branch, where the bank answered normally but sent rejections in the body.
    if (r.HTTPResultCode == 0)
        t = QStringLiteral("O banco não respondeu (sem conexão ou tempo esgotado).");
    else if (r.HTTPResultCode < 200 || r.HTTPResultCode > 299)
        t = QStringLiteral("O banco recusou o registro (HTTP %1).").arg(r.HTTPResultCode);
    else
        t = QStringLiteral("O banco devolveu rejeição (HTTP %1).").arg(r.HTTPResultCode);
    if (comTitulo) {
        // The list of titles may be shorter than the list of answers, so its count is checked
        // before it is indexed.
        QString doc =
            i < boleto.ListadeBoletos.Count() ? boleto.ListadeBoletos[i].NumeroDocumento.trimmed() : QString();
        // Without a document number the title is named by its position counted from 1: i = 2 gives
        // "Título 3: ".
        if (doc.isEmpty())
            doc = QString::number(i + 1);
        t = QStringLiteral("Título ") + doc + QStringLiteral(": ") + t;
    }
    const QString retorno = JuntarTextos(r.CodRetorno, r.MsgRetorno, QStringLiteral(" - "));
    if (!retorno.isEmpty())
        t += u'\n' + retorno;
    for (const TKvRejeicao& rej : r.ListaRejeicao) {
        const QString linha = JuntarTextos(JuntarTextos(rej.Codigo, rej.Mensagem, QStringLiteral(" - ")),
                                           rej.Ocorrencia, QStringLiteral(" "));
        // A rejection whose fields join to nothing must not leave a blank line in the text.
        if (!linha.isEmpty())
            t += u'\n' + linha;
    }
    return t;
}

// The given texto goes in unchanged between blank lines, so it may itself hold several paragraphs.
QString MensagemRegistroNaoConfirmado(const QString& texto)
{
    return QStringLiteral("O banco não confirmou o registro do boleto, e ele não foi gerado.\n\n") + texto
           + QStringLiteral(
               "\n\nResolva o que o banco apontou (ou a conexão, se ele não respondeu) e gere o boleto de novo.");
}

// The bank's name follows "no" and "do", so the sentence reads well only with names that take the
// masculine article. The other messages here that name the bank share this.
QString MensagemSemIdDaCobranca(TKvTipoCobranca tipo, const QString& quem)
{
    const QString banco = NomeDoBanco(tipo);
    return QStringLiteral("O registro do boleto ") + quem.trimmed()
           + QStringLiteral(" não guardou o id da cobrança no ") + banco
           + QStringLiteral(", e é por esse id que a baixa é pedida. Baixe a cobrança pelo painel do ") + banco
           + QStringLiteral(".");
}

// The parameter acao is a participle that completes "não foi", such as "impresso". A filled
// divergencia is quoted to the operator; an empty one is replaced by the general advice on which
// settings to check.
QString MensagemCodigoDeBarrasDivergente(TKvTipoCobranca tipo, const QString& documentos, const QString& acao,
                                         const QString& divergencia)
{
    QString t =
        QStringLiteral("O boleto do documento ") + documentos.trimmed() + QStringLiteral(" foi registrado no ")
        + NomeDoBanco(tipo)
        + QStringLiteral(", mas o código de barras que o sistema monta não é o da cobrança registrada, e por isso ele "
                         "não foi ")
        + acao.trimmed() + QStringLiteral(".\n\n");
    // Both branches stop without a full stop because the returned text continues the same sentence
    // with " e peça o boleto de novo".
    if (!divergencia.isEmpty())
        t += QStringLiteral("Não bate com o banco: ") + divergencia
             + QStringLiteral(". Acerte em Financeiro > Boleto > Configuração");
    else
        t +=
            QStringLiteral("Confira a agência, o código do cedente e a carteira em Financeiro > Boleto > Configuração");
    return t
           + QStringLiteral(
               " e peça o boleto de novo: o registro no banco já existe e não é refeito.\n\nA linha digitável do "
               "banco está em Financeiro > Boleto > Boletos Emitidos, e o boleto, no painel do banco.");
}

// For a registered boleto whose answer brought no barcode, so there is nothing to compare with.
// The operator is sent to the bank's panel, not to the settings, and acao again completes "não
// foi".
QString MensagemBancoSemCodigoDeBarras(TKvTipoCobranca tipo, const QString& documentos, const QString& acao)
{
    const QString banco = NomeDoBanco(tipo);
    return QStringLiteral("O boleto do documento ") + documentos.trimmed() + QStringLiteral(" foi registrado no ")
           + banco
           + QStringLiteral(
               ", mas o banco não devolveu o código de barras dele na resposta do registro, e por isso ele não "
               "foi ")
           + acao.trimmed() + QStringLiteral(".\n\nA cobrança existe no banco: abra o boleto pelo painel do ") + banco
           + QStringLiteral(".");
}

// Returns a fragment that starts in lower case and has no final full stop, so the caller has to
// place it inside a sentence. The order of the tests matters: without a record found the other
// arguments are not looked at, and divergencia counts only when temLinha is true.
QString MensagemSegundaViaNaoConfere(bool achado, bool temLinha, const QString& divergencia)
{
    if (!achado)
        return QStringLiteral("o registro deste boleto não está em Financeiro > Boleto > Boletos Emitidos: abra a "
                              "cobrança pelo painel do banco");
    if (temLinha && !divergencia.isEmpty())
        return QStringLiteral("o boleto que o sistema imprimiria não é o registrado no banco. Não bate com o banco: ")
               + divergencia + QStringLiteral(". Acerte em Financeiro > Boleto > Configuração e peça a 2ª via de novo");
    if (temLinha)
        return QStringLiteral("o boleto que o sistema imprimiria não é o registrado no banco. Confira a agência, o "
                              "código do cedente e a carteira em Financeiro > Boleto > Configuração; a linha digitável "
                              "do banco está em Financeiro > Boleto > Boletos Emitidos");
    return QStringLiteral("o registro deste boleto não guardou a linha digitável do banco (o banco não a devolveu na "
                          "resposta do registro): abra a cobrança pelo painel do banco");
}

// Picks the wording by number: 1 and 1 gives "Este título", 1 of 3 gives "1 dos 3 ... já tem", and
// 2 of 3 gives "2 dos 3 ... já têm". A registrados of 0 would read as one, so call it only when at
// least one title is registered.
QString MensagemTitulosJaRegistrados(TKvTipoCobranca tipo, int registrados, int selecionados)
{
    const QString banco = NomeDoBanco(tipo);
    if (registrados <= 1 && selecionados <= 1)
        return QStringLiteral("Este título já tem boleto registrado no ") + banco + QStringLiteral(".");
    if (registrados <= 1)
        return QStringLiteral("1 dos %1 títulos selecionados já tem boleto registrado no %2.")
            .arg(selecionados)
            .arg(banco);
    // Each arg() fills the lowest marker still left, so the calls must follow the order of the
    // markers. With the bank's name last, nothing inside it can be taken for a marker.
    return QStringLiteral("%1 dos %2 títulos selecionados já têm boleto registrado no %3.")
        .arg(registrados)
        .arg(selecionados)
        .arg(banco);
}

QString ExplicacaoSegundaViaOuBoletoNovo()
{
    return QStringLiteral("2ª via: sai o mesmo boleto de novo, sem falar com o banco. Boleto novo: o sistema pede ao "
                          "banco a baixa do boleto anterior e registra outro, com número novo.");
}

QString MensagemBaixaAnteriorNaoConfirmada(const QString& documento)
{
    return QStringLiteral("O banco não confirmou a baixa do boleto anterior do documento ") + documento.trimmed()
           + QStringLiteral(".");
}

QString AvisoEmitirMesmoAssim()
{
    return QStringLiteral("Emitir mesmo assim registra outro boleto, com número novo. Se o anterior ainda valer no "
                          "banco, o cliente fica com duas cobranças: confira no painel do banco.");
}

namespace {

// An invalid date becomes an empty text, so its key is still written with nothing after the equals
// sign.
QString Data(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString Valor(Currency v)
{
    return FormatarNumero(v, 2);
}

} // namespace

// Writes each record as key=value lines under plain section headings, always in the same order.
// Some keys occur in more than one section, such as Versao, Valor and Cod_Retorno, so a line has
// meaning only together with the heading above it. Values go in unescaped, so a JSON with line
// breaks takes several lines.
QString DescreverRetornoWeb(const TKvBoleto& boleto)
{
    QStringList l;
    auto par = [&l](const char* chave, const QString& valor) { l << QLatin1String(chave) + u'=' + valor; };
    for (const TKvRetornoWeb& r : boleto.ListaRetornoWeb) {
        par("Cod_Retorno", r.CodRetorno);
        par("Msg_Retorno", r.MsgRetorno);
        par("Ori_Retorno", r.OriRetorno);
        par("HTTP_Result", QString::number(r.HTTPResultCode));
        par("JSON", r.JSON);
        // The headings count from 0: two rejections give [Rejeicao0] and [Rejeicao1]. With no
        // rejection, HEADER follows the JSON line directly.
        for (size_t n = 0; n < r.ListaRejeicao.size(); ++n) {
            const TKvRejeicao& rej = r.ListaRejeicao[n];
            l << QStringLiteral("[Rejeicao%1]").arg(n);
            par("Campo", rej.Campo);
            par("Codigo", rej.Codigo);
            par("Versao", rej.Versao);
            par("Mensagem", rej.Mensagem);
            par("Ocorrencia", rej.Ocorrencia);
            par("Valor", rej.Valor);
        }
        const TKvRetornoHeader& h = r.Header;
        l << QStringLiteral("HEADER");
        par("Versao", h.Versao);
        par("Autenticacao", h.Autenticacao);
        par("Usuario_Servico", h.Usuario_Servico);
        par("Usuario", h.Usuario);
        par("Operacao", NomeDoValor(h.Operacao));
        par("Indice", QString::number(h.Indice));
        par("Sistema_Origem", h.Sistema_Origem);
        par("Agencia", h.Agencia);
        par("ID_Origem", h.ID_Origem);
        par("Data_Hora",
            h.Data_Hora.isValid() ? h.Data_Hora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString());
        par("ID_Processo", h.ID_Processo);
        l << QStringLiteral("DADOS");
        par("Excessao", r.Excecao);
        l << QStringLiteral("CONTROLE_NEGOCIAL");
        par("Origem_Retorno", r.ControleNegocial.OriRetorno);
        par("NSU", r.ControleNegocial.NSU);
        par("Cod_Retorno", r.ControleNegocial.CodRetorno);
        par("Msg_Retorno", r.ControleNegocial.Retorno);
        l << QStringLiteral("COMPROVANTE");
        par("Data", Data(r.Comprovante.Data));
        par("Hora", r.Comprovante.Hora);
        l << QStringLiteral("ID_BOLETO");
        par("Codigo_Barras", r.IDBoleto.CodBarras);
        par("Linha_Digitavel", r.IDBoleto.LinhaDig);
        par("Nosso_Numero", r.IDBoleto.NossoNum);
        par("URL", r.IDBoleto.URL);
        const TKvRetornoTitulo& t = r.TituloRet;
        l << QStringLiteral("CONSULTA_BOLETO");
        par("Numero_Documento", t.NumeroDocumento);
        par("Data_Vencimento", Data(t.Vencimento));
        par("Valor", Valor(t.ValorDocumento));
        // The detailed section is written only when the title came with a barcode. The continue
        // moves on to the next record, so a line wanted for every record has to be added above it.
        if (t.CodBarras.isEmpty())
            continue;
        l << QStringLiteral("TITULO_RETORNO");
        // The due date and, further down, the amount repeat values already written under
        // CONSULTA_BOLETO, here under the keys of this section.
        par("vencimento_titulo", Data(t.Vencimento));
        par("tipo_carteira_titulo", t.Carteira);
        par("nosso_numero", t.NossoNumero);
        par("seu_numero", t.SeuNumero);
        par("especie", t.EspecieDoc);
        par("codigo_barras", t.CodBarras);
        par("numero_linha_digitavel", t.LinhaDig);
        par("local_pagamento", t.Mensagem);
        par("data_processamento", Data(t.DataProcessamento));
        par("data_emissao", Data(t.DataDocumento));
        par("uso_banco", t.UsoBanco);
        par("valor_titulo", Valor(t.ValorDocumento));
        par("valor_desconto", Valor(t.ValorDesconto));
        par("valor_outra_deducao", Valor(t.ValorOutrasDeducoes));
        par("valor_juro_multa", Valor(t.ValorMoraJuros));
        par("valor_outro_acrescimo", Valor(t.ValorOutrosAcrescimos));
        par("valor_total_cobrado", Valor(t.ValorCobrado));
        par("texto_informacao_cliente_beneficiario", t.Informativo);
    }
    // The join puts breaks only between lines, so the last one is added by hand: lines a and b
    // give "a\r\nb\r\n". With no records the result is empty, not a lone line break.
    return l.isEmpty() ? QString() : l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace kalvo
