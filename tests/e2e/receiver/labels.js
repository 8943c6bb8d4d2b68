// The fixed labels of the receiver's verification and of the sealed agenda, the very bytes of
// src/TolvoKit/Labels.h.
export const labels = {
    rendezvous: 'tolvo/display/rendezvous/v1',
    proofKey: 'tolvo/display/proofkey/v1',
    proofPrefix: 'tolvo/display/proof/v1',
    checkNumber: 'tolvo/display/code/v1',
    agendaAAD: 'tolvo/agenda/v2/box',
    keyAAD: 'tolvo/agenda/v2/key',
    screenKeyInfo: 'tolvo/agenda/v2/screen-key',
};
