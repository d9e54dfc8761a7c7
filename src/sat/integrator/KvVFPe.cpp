/*
 * Turns the payment records into command text and fills records from text, by handing each to its
 * writer or reader. Requests go out through Escrever, which runs a writer over the record; texts
 * come in through Ler, which gives a reader the text and a reference to the record. An answer is
 * cleared and stores its raw text before its fields are read.
 */
#include "sat/integrator/KvVFPe.h"

#include "dfe/xml/dfeGerador.h"
#include "dfe/xml/dfeLeitor.h"
#include "sat/integrator/KvVFPeR.h"
#include "sat/integrator/KvVFPeW.h"

namespace kalvo {

namespace {

template <class Escritor, class Pedido>
QString Escrever(const Pedido& p)
{
    Escritor w(p);
    w.Opcoes().IdentarXML = false;
    // Xml() has the text once GerarXml has run. The alert result is dropped here, so a text with
    // alerts is returned too.
    w.GerarXml();
    return w.Xml();
}

template <class Leitor, class Resposta>
void Ler(Resposta& r, const QString& texto)
{
    Leitor leitor(r);
    leitor.Leitor().Arquivo = texto;
    leitor.LerXml();
}

} // namespace

void TEnviarPagamento::Clear()
{
    Identificador = 0;
    ChaveAcessoValidador.clear();
    ChaveRequisicao.clear();
    Estabelecimento.clear();
    SerialPOS.clear();
    CNPJ.clear();
    IcmsBase = Currency();
    ValorTotalVenda = Currency();
}

bool TEnviarPagamento::EhAmbienteDeTeste() const
{
    const QString chave = ChaveAcessoTeste.trimmed();
    // Letter case and outer spaces don't count. A blank test key matches nothing, so two blank
    // keys aren't taken for the test environment.
    return !chave.isEmpty() && ChaveAcessoValidador.trimmed().compare(chave, Qt::CaseInsensitive) == 0;
}

QString TEnviarPagamento::AsXMLString() const
{
    return Escrever<TEnviarPagamentoW>(*this);
}

void TEnviarPagamento::SetAsXMLString(const QString& xml)
{
    Ler<TEnviarPagamentoR>(*this, xml);
}

QString TStatusPagamento::AsXMLString() const
{
    return Escrever<TStatusPagamentoW>(*this);
}

QString TVerificarStatusValidador::AsXMLString() const
{
    return Escrever<TVerificarStatusValidadorW>(*this);
}

QString TRespostaFiscal::AsXMLString() const
{
    return Escrever<TRespostaFiscalW>(*this);
}

void TRespostaPagamento::Clear()
{
    *this = TRespostaPagamento();
}

void TRespostaPagamento::SetXML(const QString& valor)
{
    // Clearing comes first because it resets xml_ too. The reader doesn't clear, so without this
    // the fields of the last answer could survive.
    Clear();
    xml_ = valor;
    Ler<TRespostaPagamentoR>(*this, valor);
}

void TRespostaStatusPagamento::Clear()
{
    *this = TRespostaStatusPagamento();
}

void TRespostaStatusPagamento::SetXML(const QString& valor)
{
    Clear();
    xml_ = valor;
    Ler<TRespostaStatusPagamentoR>(*this, valor);
}

void TRespostaVerificarStatusValidador::Clear()
{
    *this = TRespostaVerificarStatusValidador();
}

void TRespostaVerificarStatusValidador::SetXML(const QString& valor)
{
    Clear();
    xml_ = valor;
    Ler<TRespostaVerificarStatusValidadorR>(*this, valor);
}

void TRetornoRespostaFiscal::Clear()
{
    *this = TRetornoRespostaFiscal();
}

void TRetornoRespostaFiscal::SetXML(const QString& valor)
{
    Clear();
    xml_ = valor;
    Ler<TRetornoRespostaFiscalR>(*this, valor);
}

} // namespace kalvo
