// The PIX charge of the sale's PIX lines: the static code for provider 5, the dynamic charge
// window for any other, once per screen.

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "checkout/uFechaVenda.h"
#include "checkout/uFechaVendaEstado.h"
#include "checkout/uPixDaVenda.h"
#include "data/module/uDados.h"
#include "dfe/codes/KvValidador.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"

#include <QFile>

namespace kalvo {

using namespace fechamento;

namespace {

constexpr int kPixEstatico = 5;

const QString kSemModulo = QStringLiteral("PIX ainda não está disponível neste caixa.");

// Logs before it throws, so the cancelled charge stays on record however the caller handles the
// exception. Being noreturn, it lets CobrarPix end without a return value.
[[noreturn]] void PixNaoRecebido(const QString& texto)
{
    LogAviso(kArea, QStringLiteral("PIX nao recebido"),
             QStringLiteral("o operador saiu da cobranca sem confirmacao do PSP"));
    throw Exception(texto);
}

int BancoPixAtual()
{
    return BancoPixDaEmpresa(
        db::LerValor(Tr(), QStringLiteral("select API_PIX_BANCO from EMPRESA where CODIGO = :E"), [](db::Consulta& q) {
            q.param(QStringLiteral("E"), Dados->idEmpresa);
        }).comoTexto());
}

} // namespace

// One instance for the whole program, built on the first call and handed out by reference, so
// functions set through it are what both charge methods see.
TLigacoesPixDaVenda& LigacoesPixDaVenda()
{
    static TLigacoesPixDaVenda l;
    return l;
}

// "12.345/6-7" becomes "1234567". Letters and other signs stay, so they still count in the length
// test of DocumentoValido.
QString DocumentoSemSeparadores(const QString& texto)
{
    QString r;
    for (const QChar c : texto)
        if (!QStringView(u" (),-./").contains(c))
            r += c;
    return r;
}

// The length without separators picks the check: 11 characters go to the CPF one, 14 to the CNPJ
// one, and any other length, empty included, is invalid. The validators answer with an empty text
// when the number is good.
bool DocumentoValido(const QString& texto)
{
    const QString doc = DocumentoSemSeparadores(texto);
    if (doc.size() == 11)
        return TKvValidador::ValidarCPF(doc).isEmpty();
    if (doc.size() == 14)
        return TKvValidador::ValidarCNPJ(doc).isEmpty();
    return false;
}

// " 5 " gives 5. An empty or non-numeric setting gives 0, which is not kPixEstatico and so takes
// the dynamic path.
int BancoPixDaEmpresa(const QString& valor)
{
    bool ok = false;
    const int n = valor.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Lines paid through TEF or SUPERTEF are left out. The left join with coalesce keeps a line whose
// form no longer exists, and the outer coalesce gives 0 when no line matches.
Currency TFechaVenda::TotalPixDaVenda(qint64 venda) const
{
    return db::LerValor(
               Tr(),
               QStringLiteral("select coalesce(sum(vfpg.VALOR), 0) from VENDAS_FPG vfpg left join FORMA_PAGAMENTO "
                              "fpg on fpg.CODIGO = vfpg.ID_FORMA where vfpg.VENDAS_MASTER = :V and vfpg.TIPO = 'I' "
                              "and vfpg.VALOR > 0 and coalesce(fpg.USA_TEF, 'N') <> 'S' "
                              "and coalesce(fpg.USA_SUPERTEF, 'N') <> 'S'"),
               [venda](db::Consulta& q) { q.param(QStringLiteral("V"), venda); })
        .comoMoeda();
}

bool TFechaVenda::CobrarPix()
{
    const qint64 venda = d->venda;
    const Currency total = TotalPixDaVenda(venda);
    // False means there is nothing to charge by PIX; a charge that was not received throws
    // instead.
    if (total <= Currency())
        return false;
    // A second attempt to conclude on the same screen must not charge the customer again.
    if (bPixJaFeito)
        return true;
    const int banco = BancoPixAtual();
    LogPasso(kArea, QStringLiteral("cobranca PIX"),
             QStringLiteral("venda %1 | %2 | banco %3").arg(venda).arg(Log2(total)).arg(banco));
    const bool recebido = banco == kPixEstatico ? CobrarPixEstatico(venda) : CobrarPixDinamico(venda);
    if (recebido) {
        LogInfo(kArea, QStringLiteral("PIX recebido"));
        return true;
    }
    PixNaoRecebido(QStringLiteral("PAGAMENTO PIX CANCELADO, VERIFIQUE E TENTE NOVAMENTE!"));
}

bool TFechaVenda::CobrarPixEstatico(qint64 venda)
{
    if (bPixJaFeito)
        return true;
    const TLigacoesPixDaVenda& lig = LigacoesPixDaVenda();
    if (!lig.CobrarEstatico)
        throw Exception(kSemModulo);
    TPixEstaticoDaVenda p;
    p.rValorTotalPix = TotalPixDaVenda(venda);
    p.iCodVenda = QString::number(venda);
    p.nVenda = QStringLiteral("PV") + p.iCodVenda;
    // The window's picture goes with it, also when the window failed.
    QString png = PastaDoPrograma() + QStringLiteral("img/QrCode.png");
    // The destructor deletes the picture on return and on exception alike. It holds png by
    // reference, so it uses the path png has at the end of the method, and it is declared after
    // png so that it is destroyed first.
    struct ApagarPng {
        QString& arquivo;
        ~ApagarPng()
        {
            if (QFile::exists(arquivo))
                QFile::remove(arquivo);
        }
    } apagar{png};
    bPixJaFeito = lig.CobrarEstatico(p, png);
    if (!bPixJaFeito)
        PixNaoRecebido(QStringLiteral("PAGAMENTO PIX NÃO RECEBIDO, TENTE NOVAMENTE!"));
    return true;
}

bool TFechaVenda::CobrarPixDinamico(qint64 venda)
{
    const TLigacoesPixDaVenda& lig = LigacoesPixDaVenda();
    if (!lig.ConfiguracaoValida || !lig.CobrarDinamico)
        throw Exception(kSemModulo);
    const int banco = BancoPixAtual();
    QString msg;
    if (!lig.ConfiguracaoValida(banco, msg)) {
        LogErro(kArea, QStringLiteral("PIX sem configuracao valida"),
                QStringLiteral("banco %1 | %2").arg(banco).arg(msg));
        throw Exception(msg);
    }
    TCobrancaPixDaVenda c;
    c.rValorTotalPix = TotalPixDaVenda(venda);
    c.iCodVenda = venda;
    c.iBanco = banco;
    c.sDescricao = QStringLiteral("Referente a Venda Num: %1").arg(venda);
    {
        db::Consulta q(Tr(), QStringLiteral("select m.CPF_NOTA, p.RAZAO from VENDAS_MASTER m left join PESSOA p "
                                            "on p.CODIGO = m.ID_CLIENTE where m.CODIGO = :V"));
        q.param(QStringLiteral("V"), venda);
        q.executar();
        // Document and name go together or not at all: without a valid CPF_NOTA both stay empty
        // and the charge names no payer.
        if (!q.vazia() && DocumentoValido(q.campo(0).comoTexto())) {
            c.sDoc = DocumentoSemSeparadores(q.campo(0).comoTexto());
            c.sNome = q.campo(1).comoTexto().trimmed();
        }
    }
    // A false result goes back to CobrarPix, which logs it and throws.
    bPixJaFeito = lig.CobrarDinamico(c);
    return bPixJaFeito;
}

} // namespace kalvo
