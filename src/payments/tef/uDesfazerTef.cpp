/*
 * Undoes card transactions left without a confirmation by an earlier run.
 * DesfazerTefSemTerceiraPerna loads the filed answers, counts those that need undoing and only
 * then loads PGWebLib and starts it on the same folder. Each pending answer is sent to
 * PW_iConfirmation as a power-failure reversal; once accepted, it leaves the list, is erased and
 * has its payment row freed through DesmarcarCartaoDesfeito. Failures are logged, not raised, and
 * the count reached so far is returned.
 */
#include "payments/tef/uDesfazerTef.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "log/uLogOperacao.h"
#include "payments/tef/KvTEFResposta.h"
#include "payments/tef/PGWebLib.h"
#include "payments/tef/uDesmarcarCartao.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("TEF");
const QString kMensagem = QStringLiteral("desfazimento por queda de energia");

// Pending means a "CRT" answer that asks for a confirmation and has none marked as sent; other
// answers are left alone.
bool PrecisaDesfazer(const TKvTEFResp& r)
{
    return r.Header == QLatin1String("CRT") && r.Confirmar && !r.CNFEnviado;
}

// Unloads the library on every way out. It is declared before Encerrar in the function below, so
// it is destroyed after it, and PW_End still runs with the library loaded.
struct Biblioteca {
    void* h = nullptr;
    ~Biblioteca()
    {
        if (h)
            dlclose(h);
    }
};

} // namespace

QString CaminhoPGWebLib()
{
    const QString env = qEnvironmentVariable("PathPGWebLib").trimmed();
    if (!env.isEmpty() && QFileInfo(env).isFile())
        return env;
    const QString local = PastaDoPrograma() + QStringLiteral("PGWebLib.so");
    if (QFileInfo(local).isFile())
        return local;
    // A name without a slash makes dlopen look in the system's library paths.
    return QStringLiteral("PGWebLib.so");
}

QString PastaPGWebPadrao()
{
    return PastaDoPrograma() + QStringLiteral("tef/PGWeb/");
}

std::unique_ptr<TKvTEFAPIRespostas> CarregarRespostasPGWeb(const QString& pasta)
{
    auto lista = std::make_unique<TKvTEFAPIRespostas>();
    lista->CarregarRespostasDoDiretorioTrabalho(pasta);
    return lista;
}

int DesfazerTefSemTerceiraPerna(const QString& pastaDada, QStringList* avisos)
{
    int desfeitas = 0;
    try {
        QString pasta = pastaDada.trimmed();
        if (pasta.isEmpty())
            pasta = PastaPGWebPadrao();
        if (!pasta.endsWith(u'/'))
            pasta += u'/';
        if (!QFileInfo(pasta).isDir())
            return 0;
        auto respostas = CarregarRespostasPGWeb(pasta);
        int precisam = 0;
        for (int i = 0; i < respostas->Count(); ++i)
            precisam += PrecisaDesfazer((*respostas)[i]) ? 1 : 0;
        // With nothing pending the library is neither loaded nor started, so an ordinary start
        // ends here.
        if (precisam == 0)
            return 0;
        LogPasso(kArea, kMensagem, QStringLiteral("%1 venda(s) sem terceira perna em %2").arg(precisam).arg(pasta));

        const QString caminho = CaminhoPGWebLib();
        Biblioteca lib;
        // RTLD_NOW makes unresolved symbols fail here, where it is logged, and not in the middle
        // of a reversal.
        lib.h = dlopen(caminho.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!lib.h) {
            LogAviso(kArea, kMensagem,
                     QStringLiteral("PGWebLib nao carregou (%1); o Kv resolve na inicializacao").arg(caminho));
            return 0;
        }
        auto init = reinterpret_cast<PW_iInit_t>(dlsym(lib.h, "PW_iInit"));
        auto confirmacao = reinterpret_cast<PW_iConfirmation_t>(dlsym(lib.h, "PW_iConfirmation"));
        auto fim = reinterpret_cast<PW_End_t>(dlsym(lib.h, "PW_End"));
        // PW_End is not required: Encerrar checks the pointer before calling it.
        if (!init || !confirmacao) {
            LogAviso(kArea, kMensagem, QStringLiteral("PGWebLib sem PW_iInit/PW_iConfirmation"));
            return 0;
        }
        const short ret = init(pasta.toLocal8Bit().constData());
        // An already started library can take the reversals as well, but it is then left open for
        // whoever started it.
        if (ret != PWRET_OK && ret != PWRET_ALREADYINIT) {
            LogAviso(kArea, kMensagem, QStringLiteral("PW_iInit devolveu %1").arg(ret));
            return 0;
        }
        // Closed on every way out, but only by the call that opened it.
        struct Encerrar {
            PW_End_t fim;
            bool abriu;
            ~Encerrar()
            {
                if (abriu && fim)
                    fim();
            }
        } encerrar{fim, ret == PWRET_OK};

        // Runs from the last index down because Retirar takes entry i out: going up, the entry
        // after it would slide into its place and be skipped.
        for (int i = respostas->Count() - 1; i >= 0; --i) {
            const auto& r = (*respostas)[i];
            if (!PrecisaDesfazer(r))
                continue;
            const QByteArray req = QByteArray::number(r.NumeroLoteTransacao);
            // The temporary byte arrays live until the call returns, so their constData pointers
            // stay valid during it.
            const short c = confirmacao(PWCNF_REV_PWR_AUT, req.constData(), r.Finalizacao.toLocal8Bit().constData(),
                                        r.NSU.toLocal8Bit().constData(), r.Estabelecimento.toLocal8Bit().constData(),
                                        r.Rede.toLocal8Bit().constData());
            // A refused reversal leaves the answer in the list, not erased and not counted, its
            // payment row untouched, and the loop goes on with the others.
            if (c != PWRET_OK) {
                LogAviso(kArea, kMensagem,
                         QStringLiteral("PW_iConfirmation devolveu %1 -- rede %2 NSU %3").arg(c).arg(r.Rede, r.NSU));
                continue;
            }
            // Erased only after the library accepted the reversal; desfeita now owns the answer
            // and keeps its fields for the log and the payment row.
            auto desfeita = respostas->Retirar(i);
            desfeita->Apagar();
            ++desfeitas;
            LogInfo(kArea, kMensagem,
                    QStringLiteral("PWCNF_REV_PWR_AUT enviado -- rede %1 NSU %2 req %3")
                        .arg(desfeita->Rede, desfeita->NSU, QString::fromLatin1(req)));
            // Has its own try so that a database failure on one row is logged without stopping the
            // remaining reversals. The answer is already counted, since the count is of reversals
            // and not of freed rows.
            try {
                const QString aviso = DesmarcarCartaoDesfeito(*desfeita);
                if (!aviso.isEmpty() && avisos)
                    *avisos << aviso;
            } catch (const std::exception& e) {
                LogErro(kArea, kMensagem, MensagemDaExcecao(e));
            }
        }
    } catch (const std::exception& e) {
        LogErro(kArea, kMensagem, MensagemDaExcecao(e));
    } catch (...) {
        LogErro(kArea, kMensagem, QStringLiteral("falha desconhecida"));
    }
    return desfeitas;
}

} // namespace kalvo
