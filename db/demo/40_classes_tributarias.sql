-- A few tax-reform classes of the demo store: full rate, a reduced one, a deferral, a class
-- that demands the regular-taxation group and a single-phase fuel withheld before.
INSERT INTO CCLASSTRIB_OFICIAL (CCLASSTRIB, CST_IBSCBS, DESCR_CST_IBSCBS, NOME_CCLASSTRIB, IND_GTRIB_REGULAR, IND_GMONO_RET, P_RED_IBS, P_RED_CBS)
    VALUES ('000001', '000', 'Tributação integral', 'Situações tributadas integralmente pelo IBS e CBS', 0, 0, 0, 0);
INSERT INTO CCLASSTRIB_OFICIAL (CCLASSTRIB, CST_IBSCBS, DESCR_CST_IBSCBS, NOME_CCLASSTRIB, IND_GTRIB_REGULAR, IND_GMONO_RET, P_RED_IBS, P_RED_CBS)
    VALUES ('200003', '200', 'Alíquota reduzida', 'Produtos da cesta básica com redução de 60%', 0, 0, 60, 60);
INSERT INTO CCLASSTRIB_OFICIAL (CCLASSTRIB, CST_IBSCBS, DESCR_CST_IBSCBS, NOME_CCLASSTRIB, IND_GTRIB_REGULAR, IND_GMONO_RET, P_RED_IBS, P_RED_CBS)
    VALUES ('510001', '510', 'Diferimento', 'Operações com diferimento', 0, 0, 0, 0);
INSERT INTO CCLASSTRIB_OFICIAL (CCLASSTRIB, CST_IBSCBS, DESCR_CST_IBSCBS, NOME_CCLASSTRIB, IND_GTRIB_REGULAR, IND_GMONO_RET, P_RED_IBS, P_RED_CBS)
    VALUES ('550020', '550', 'Suspensão', 'Operações com suspensão e tributação regular informada', 1, 0, 0, 0);
INSERT INTO CCLASSTRIB_OFICIAL (CCLASSTRIB, CST_IBSCBS, DESCR_CST_IBSCBS, NOME_CCLASSTRIB, IND_GTRIB_REGULAR, IND_GMONO_RET, P_RED_IBS, P_RED_CBS)
    VALUES ('620006', '620', 'Tributação monofásica', 'Combustíveis com tributação monofásica retida anteriormente', 0, 1, 0, 0);

COMMIT;
