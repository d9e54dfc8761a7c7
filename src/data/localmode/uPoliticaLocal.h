#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace kalvo {

namespace db {
class Conexao;
class Transacao;
} // namespace db

// What happens to a table's rows written on the computer's copy (the synchroniser applies it).
enum TDestinoLocal { dlSobe, dlSoma, dlMaximo, dlToma, dlDerivada, dlSoLocal, dlUltimo };
// How the server makes the key of an uploaded row.
enum TChaveServidor { csNenhuma, csNumerador, csGerador };

// One table of a copy's policy. The comma lists are framed by commas.
struct TTabelaLocal {
    QString Nome;
    TDestinoLocal Destino = dlSobe;
    int Faixa = 0; // key block on a cash-register copy; 0: none
    TChaveServidor ChaveServidor = csNenhuma;
    QString Gerador;
    QString Colunas;
    QString Referencias; // COLUMN=TABLE pairs
    QString Textos;
    QString Confere;
    QString Filhos; // TABLE.COLUMN pairs
    QString Soma;
    QString Grupos; // column groups framed and separated by "|"
    bool ProibeApagar = false;
};

// A table whose keys the server reserves in blocks for a consultation copy (SYNC_RESERVA).
struct TReservaDeChave {
    QString Tabela;
    QString Coluna;
    QString Gerador;
    int Blocos = 0;       // the synchroniser's two block counts
    int BlocosMinimo = 0;
    QString Palavra;      // used in operator texts
};

// Profiles: 0 the cash-register copy ("CAIXA", the default), 1 the consultation copy ("TARVELA").
void AplicarPerfilLocal(int perfil);
int PerfilLocal();
QString NomeDoPerfil(int perfil);
bool EhPapelConsulta(const QString& papel);

// The active policy and the reservation list.
const std::vector<TTabelaLocal>& PoliticaLocal();
const std::vector<TTabelaLocal>& PoliticaDoPerfil(int perfil);
const std::vector<TReservaDeChave>& ListaDeReservas();
int IndiceDaTabelaLocal(const QString& tabela);
int IndiceDaReserva(const QString& tabela, const QString& coluna);

// Key block k (from 1): 2,000,000,000 + (k - 1) x 5,000,000 to that value + 4,999,999.
qint64 InicioDoBloco(int k);
qint64 FimDoBloco(int k);

// The highest key the server's numbering must stay above: below the copies' band, or the end
// of the highest block reserved for a copy. Table and column must be names the program itself
// gives (they are checked and quoted, never taken from input).
QString SqlMaiorComReserva(const QString& tabela, const QString& coluna);
qint64 MaiorComReserva(db::Conexao& conexao, db::Transacao* transacao, const QString& tabela, const QString& coluna);

// The process-wide key-reservation service that local mode registers on a consultation copy.
using TServicoDeChaves = std::function<qint64(const QString& tabela)>;
void RegistrarServicoDeChaves(TServicoDeChaves servico);
bool ServicoDeChavesRegistrado();
qint64 ProximaChaveDoServico(const QString& tabela);

} // namespace kalvo
