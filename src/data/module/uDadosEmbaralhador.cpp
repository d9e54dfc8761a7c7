/*
 * Loads the installation's scrambler key once, translates single passwords with it, and converts
 * the user rows not yet marked as scrambled. The conversion goes row by row through Crypt, and
 * both need a cached key of valid form: without it Crypt throws, while the conversion only logs
 * and leaves the rows alone.
 */
#include "data/module/uDados.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/connection/uConfigInstalacao.h"
#include "data/connection/uEmbaralhador.h"
#include "data/module/uDadosEstado.h"
#include "platform/db/Consulta.h"
#include "log/uLogOperacao.h"

namespace kalvo {

using namespace dados;

const QString& TDados::ChaveDoEmbaralhador()
{
    // A missing or malformed key is cached as well, so this method does not pick up a corrected
    // file later. FProblemaDaChave keeps the first reason that applies, for the log in
    // CifrarSenhasDeUsuarios.
    if (!FChaveEmbaralhador) {
        const TConfigInstalacao inst = LerConfigInstalacao(PastaDoPrograma());
        FChaveEmbaralhador = inst.ChaveEmbaralhador;
        if (!inst.Problema.isEmpty() && inst.ChaveEmbaralhador.isEmpty())
            FProblemaDaChave = inst.Problema;
        else if (inst.Arquivo.isEmpty())
            FProblemaDaChave = QStringLiteral("nao ha %1 na pasta do programa").arg(QLatin1String(kArquivoInstalacao));
        else if (!ChaveDoEmbaralhadorValida(inst.ChaveEmbaralhador))
            FProblemaDaChave = QStringLiteral("a chave Embaralhador de %1 nao tem 48 letras maiusculas e digitos").arg(inst.Arquivo);
    }
    return *FChaveEmbaralhador;
}

bool TDados::TemChaveDoEmbaralhador() { return ChaveDoEmbaralhadorValida(ChaveDoEmbaralhador()); }

QString TDados::Crypt(const QString& Action, const QString& Src)
{
    // An empty password comes back empty even when the key is missing, so this test must precede
    // the throw.
    if (Src.isEmpty() || (Action != QLatin1String("C") && Action != QLatin1String("D")))
        return {};
    if (!TemChaveDoEmbaralhador())
        throw Exception(QStringLiteral("As senhas guardadas no banco não podem ser lidas nem gravadas: falta a chave do "
                                       "embaralhador no Instalacao.ini desta pasta. Chame o técnico."));
    return Embaralhar(Action, Src, ChaveDoEmbaralhador());
}

void TDados::CifrarSenhasDeUsuarios()
{
    if (!TemChaveDoEmbaralhador()) {
        // Scrambling with another key than the sibling programs would lock every user out.
        LogErro(kBanco, QStringLiteral("senhas dos usuarios nao cifradas"), FProblemaDaChave);
        return;
    }
    auto& u = d->usuarios;
    auto& tr = d->transacao;
    try {
        u.fechar();
        u.abrir();
        for (u.primeiro(); !u.eof(); u.proximo()) {
            // ECAIXA "C" marks a row already done; scrambling it twice would ruin the password.
            // Mark and password go in one gravar, so they change together.
            if (u.campo(QStringLiteral("ECAIXA")).comoTexto() == QLatin1String("C"))
                continue;
            db::EmUmNivel(tr, [&] {
                u.editar();
                u.campo(QStringLiteral("SENHA")).definir(QVariant(Crypt(QStringLiteral("C"), u.campo(QStringLiteral("SENHA")).comoTexto())));
                u.campo(QStringLiteral("ECAIXA")).definir(QVariant(QStringLiteral("C")));
                u.gravar();
            });
            // Committing per row keeps the finished rows if a later one fails; the next connect
            // resumes with the unmarked ones.
            if (tr.ativa())
                tr.commit();
        }
    } catch (const std::exception& e) {
        if (u.editando())
            u.cancelar();
        LogErro(kBanco, QStringLiteral("cifrar as senhas dos usuarios"), DetalheDaExcecao(e));
    }
}

} // namespace kalvo
