#pragma once

// What the system knows of how particular banks behave when boletos are registered online:
// who numbers the boleto, what goes as the title's own number, who delivers a PDF, whose
// barcode is checked against the bank's answer, by which identifier a charge is cancelled,
// where the bank's JSON keeps the PDF link and the PIX code, and the operator's texts. Plain
// routines over the boleto component's objects; none raises.

#include "base/Currency.h"
#include "people/boleto/KvBoletoTipos.h"

#include <QDateTime>
#include <QString>

namespace kalvo {

class TKvBoleto;
struct TKvTitulo;

// Decisions by bank.
bool ApiVersao2(const QString& versaoDF);
int NumeroDaCarteira(const QString& carteira);
bool BancoAtribuiNossoNumero(TKvTipoCobranca tipo, bool online, const QString& versaoDF, const QString& carteira);
bool BoletoComDadosDoBanco(TKvTipoCobranca tipo, bool online, const QString& versaoDF, const QString& carteira);
bool BancoEntregaPdfDoBoleto(TKvTipoCobranca tipo);
bool BaixaPeloIdDaCobranca(TKvTipoCobranca tipo, bool indicadorPix);
TKvTipoAmbienteWS AmbienteDoWebService(TKvTipoCobranca tipo, bool teste);
QString NomeDoBanco(TKvTipoCobranca tipo);

// Values sent to the bank.
QString NossoNumeroParaEnvio(TKvTipoCobranca tipo, int numeroBanco, bool online, const QString& carteira,
                             const QString& documento, const QString& versaoDF);
QString SeuNumeroDoTitulo(TKvTipoCobranca tipo, bool online, const QString& documento);
QString DetalhamentoDoTitulo(TKvTipoCobranca tipo, bool online, const QString& documento);
void PreencherDetalhamentoDoTitulo(const TKvBoleto& boleto, TKvTitulo& titulo, bool online);
void CompletarCedenteAsaas(TKvBoleto& boleto);
bool DocumentoEhCNPJ(const QString& documento);

// Reading the bank's answer to title i.
bool RetornoWebAceito(int rejeicoes, int http);
QString NossoNumeroDoRetorno(const TKvBoleto& boleto, int i);
QString LinhaDigitavelDoRetorno(const TKvBoleto& boleto, int i);
QString CodigoDeBarrasDoRetorno(const TKvBoleto& boleto, int i);
QString IdDaCobrancaDoRetorno(const TKvBoleto& boleto, int i);
// From a stored JSON answer: a member counts only as a string or a number, a path goes only
// through objects; anything else, and a blank or malformed text, gives an empty text.
QString IdDaCobrancaNoJson(TKvTipoCobranca tipo, const QString& versaoDF, const QString& json);
QString UrlDoPdfNoJson(TKvTipoCobranca tipo, const QString& json);
QString PixCopiaEColaNoJson(TKvTipoCobranca tipo, const QString& versaoDF, const QString& json);
QString LinhaDigitavelParaGravar(const TKvBoleto& boleto, int i, bool online, const QString& linhaLocal);

// Barcodes.
QString LinhaParaCodigoDeBarras(const QString& linha);
bool ConferirCodigoDeBarras(TKvBoleto& boleto, TKvTitulo& titulo, const QString& codigoDoBanco, QString& motivo,
                            bool usarDadosDoBanco = false, const QString& nossoNumeroDoBanco = {});
bool ConferirCodigoDeBarrasDoRegistro(TKvBoleto& boleto, int i, QString& motivo);
QString PartesDivergentesDoCodigoDeBarras(TKvTipoCobranca tipo, const QString& doBanco, const QString& doSistema);
QString DivergenciaDoCodigoDeBarras(const TKvBoleto& boleto, int i);
void RecriarRetornoDoRegistro(TKvBoleto& boleto, int i, const QString& nossoNumero, const QString& pix,
                              const QString& linha);
bool ConferirRegistroGuardado(TKvBoleto& boleto, int i, const QString& nossoNumero, QString& motivo, const QString& pix,
                              const QString& linha);

// The charge identifier, stored states and comparisons.
bool AplicarIdDaCobranca(const TKvBoleto& boleto, TKvTitulo& titulo, const QString& id);
bool BoletoVivoNoBanco(const QString& situacao);
bool TituloMudouDepoisDoRegistro(Currency valorRegistrado, Currency valorAtual, const QDateTime& vencimentoRegistrado,
                                 const QDateTime& vencimentoAtual);
QString HistoricoDoRegistro(const QString& texto);
QString JuntarTextos(const QString& a, const QString& b, const QString& separador);

// Operator texts.
bool RegistroOnlineAceito(const TKvBoleto& boleto, QString& mensagem);
QString DescreverRecusaDoTitulo(const TKvBoleto& boleto, int i, bool comTitulo);
QString MensagemRegistroNaoConfirmado(const QString& texto);
QString MensagemSemIdDaCobranca(TKvTipoCobranca tipo, const QString& quem);
QString MensagemCodigoDeBarrasDivergente(TKvTipoCobranca tipo, const QString& documentos, const QString& acao,
                                         const QString& divergencia);
QString MensagemBancoSemCodigoDeBarras(TKvTipoCobranca tipo, const QString& documentos, const QString& acao);
QString MensagemSegundaViaNaoConfere(bool achado, bool temLinha, const QString& divergencia);
QString MensagemTitulosJaRegistrados(TKvTipoCobranca tipo, int registrados, int selecionados);
QString ExplicacaoSegundaViaOuBoletoNovo();
QString MensagemBaixaAnteriorNaoConfirmada(const QString& documento);
QString AvisoEmitirMesmoAssim();

// Every answer of the last exchange as "key=value" lines separated by CR LF, dates dd/mm/yyyy
// and amounts in pt-BR.
QString DescreverRetornoWeb(const TKvBoleto& boleto);

} // namespace kalvo
