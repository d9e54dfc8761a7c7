/*
 * Keeps a list of field definitions that can grow only while the table is closed, and hands it to
 * the base dataset through lerDados with no rows.
 */
#include "platform/db/TabelaMemoria.h"

#include "platform/db/ErroBanco.h"

namespace kalvo::db {

TabelaMemoria::TabelaMemoria() = default;
TabelaMemoria::~TabelaMemoria() = default;

void TabelaMemoria::adicionarCampo(const QString& nome, TipoCampo tipo, int tamanho, int escala)
{
    if (ativo())
        throw ErroUsoBanco(QStringLiteral("%1 está aberta: o campo %2 entra antes de abrir.").arg(this->nome(), nome));
    for (const auto& d : definicoes_)
        if (d.nome.compare(nome, Qt::CaseInsensitive) == 0)
            throw ErroUsoBanco(QStringLiteral("O campo %1 já existe em %2.").arg(nome, this->nome()));
    // Names are stored in upper case, and the check above ignores case, so "Id" and "ID" cannot
    // both exist.
    definicoes_.push_back({nome.toUpper(), tipo, tamanho, escala, false, {}, {}});
}

void TabelaMemoria::esvaziar()
{
    if (!ativo())
        return;
    // A pending edit is cancelled before its row is taken away.
    if (editando())
        cancelar();
    substituirLinhas({}, true);
}

void TabelaMemoria::lerDados(std::vector<DefinicaoCampo>& campos, std::vector<std::vector<Valor>>& linhas)
{
    campos = definicoes_;
    linhas.clear();
}

} // namespace kalvo::db
